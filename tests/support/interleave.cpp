/*
 * Gives each video access unit its own packet, then files audio frame i of every stream together
 * into one packet chosen by start time. Errors come back in the error text, not as exceptions.
 */
#include "interleave.h"

#include <algorithm>

namespace testpmp {

Interleaved interleave(std::vector<Bytes> video, std::vector<std::vector<Bytes>> audio, const Timing& t) {
    Interleaved out;
    if (video.empty()) {
        out.error = "no video access units";
        return out;
    }
    if (t.fps_num == 0 || t.fps_den == 0 || t.audio_rate == 0) {
        out.error = "frame rate and audio rate must not be 0";
        return out;
    }
    // Longer streams are cut to the shortest, and no audio streams gives a count of 0.
    size_t common = audio.empty() ? 0 : audio.front().size();
    for (const auto& stream : audio) common = std::min(common, stream.size());

    out.packets.resize(video.size());
    for (size_t k = 0; k < video.size(); ++k) {
        out.packets[k].video = std::move(video[k]);
        out.packets[k].audio.resize(audio.size());
    }
    // Frame i starts at i * spf / rate seconds; packet k ends at (k + 1) * den / num.
    const uint64_t last = out.packets.size() - 1;
    for (size_t i = 0; i < common; ++i) {
        // Floor division picks the packet whose span holds the frame's start: at 30000/1001 fps,
        // 44100 Hz and 1024 samples, frame 43 gives 43*1024*30000 / (1001*44100) = 29.
        const uint64_t k = std::min<uint64_t>(uint64_t(i) * t.samples_per_frame * t.fps_num /
                                                  (uint64_t(t.fps_den) * t.audio_rate),
                                              last);
        Packet& p = out.packets[k];
        if (!p.audio.empty() && p.audio.front().size() == 255) {
            out.error = "more than 255 audio frames in packet " + std::to_string(k);
            return out;
        }
        for (size_t s = 0; s < audio.size(); ++s) p.audio[s].push_back(std::move(audio[s][i]));
    }
    return out;
}

}  // namespace testpmp
