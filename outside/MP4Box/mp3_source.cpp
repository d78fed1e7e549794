#include "mp3_source.h"

#include "audio_frame_source.h"
#include "mp3_frames.h"
#include "mp3_silence.h"
#include "tool_error.h"

namespace outside {

// libavformat gives the track's esds the object type 0x6B (MPEG-1 audio)
// above 24000 Hz and 0x69 (MPEG-2 audio) at the rates of MPEG-2 and 2.5.
std::unique_ptr<TrackSource> open_mp3_source(const std::string& path, Mp4Output& output) {
    const auto open = [path] { return std::make_unique<Mp3FrameReader>(path); };
    std::unique_ptr<Mp3FrameReader> reader = open();
    const Mp3FrameReader& frames = *reader;
    auto source = std::make_unique<AudioFrameSource>(std::move(reader), open, path);
    if (!source->found_frame())
        throw ToolError(quoted(path) + " is not an MP3 stream (no Layer III frame)");
    const Mp3Header& first = frames.track();
    source->add_track(output, {.codec = AV_CODEC_ID_MP3,
                               .sample_rate = first.sample_rate,
                               .channels = first.channels,
                               .frame_samples = mp3_frame_samples(first),
                               .config = {},
                               .silence = silent_mp3_frame(first)});
    return source;
}

}  // namespace outside
