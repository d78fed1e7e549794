/*
 * Builds an AAC audio track from an ADTS file: an AudioFrameSource reads up to the first usable
 * frame, whose header then gives the codec parameters and the silent frame.
 */
#include "adts_source.h"

#include "aac_silence.h"
#include "adts_frames.h"
#include "audio_frame_source.h"
#include "tool_error.h"

namespace outside {

std::unique_ptr<TrackSource> open_adts_source(const std::string& path, Mp4Output& output) {
    // The path is captured by value so that the source can open the file again for its count.
    const auto open = [path] { return std::make_unique<AdtsFrameReader>(path); };
    std::unique_ptr<AdtsFrameReader> reader = open();
    // The reference is taken before the move so that track() can be read once the source has read
    // the first frame.
    const AdtsFrameReader& frames = *reader;
    auto source = std::make_unique<AudioFrameSource>(std::move(reader), open);
    if (!source->found_frame())
        throw ToolError(quoted(path) + " is not an ADTS AAC stream (no usable frame)");
    const AdtsHeader& first = frames.track();
    const std::array<uint8_t, 2> config = audio_specific_config(first);
    source->add_track(output, {.codec = AV_CODEC_ID_AAC,
                               .sample_rate = adts_sample_rate(first),
                               .channels = adts_channels(first),
                               .frame_samples = 1024,
                               .config = {config.begin(), config.end()},
                               .silence = silent_aac_frame(first.channel_config)});
    return source;
}

}  // namespace outside
