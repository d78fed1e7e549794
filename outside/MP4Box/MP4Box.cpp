// MP4Box stand-in: MP4Box -fps RATE -add INPUT [-add INPUT ...] OUT
//
// Adds the tracks of each INPUT (raw H.264 ".264", ADTS AAC ".aac", raw MP3
// ".mp3", or the tracks of an ".m4a" or ".mp4"), in the order given, to OUT,
// creating OUT if it is missing. OUT's earlier tracks are copied unchanged;
// the file is rebuilt as OUT.part and replaces OUT only when complete.

#include <filesystem>
#include <future>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "adts_source.h"
#include "av_errors.h"
#include "command_line.h"
#include "frame_rate.h"
#include "h264_source.h"
#include "interleave.h"
#include "mp4_output.h"
#include "mp3_source.h"
#include "mp4_source.h"
#include "name_suffix.h"
#include "part_file.h"
#include "tool_error.h"

namespace outside {
namespace {

const char USAGE[] = "MP4Box -fps RATE -add INPUT [-add INPUT ...] OUT";

enum class InputKind { H264, Adts, Mp3, Mp4 };

InputKind input_kind(const std::string& path) {
    struct Extension {
        const char* suffix;
        InputKind kind;
    };
    static constexpr Extension EXTENSIONS[] = {{".264", InputKind::H264},
                                               {".aac", InputKind::Adts},
                                               {".mp3", InputKind::Mp3},
                                               {".m4a", InputKind::Mp4},
                                               {".mp4", InputKind::Mp4}};
    for (const Extension& extension : EXTENSIONS) {
        if (bytes::ends_with_no_case(path, extension.suffix))
            return extension.kind;
    }
    throw ToolError("cannot import " + quoted(path) + ": unknown file type (expected .264, .aac, .mp3, .m4a or .mp4)");
}

std::unique_ptr<TrackSource> open_source(InputKind kind, const std::string& path, AVRational rate,
                                         Mp4Output& output) {
    switch (kind) {
    case InputKind::H264:
        return std::make_unique<H264Source>(path, rate, output);
    case InputKind::Adts:
        return open_adts_source(path, output);
    case InputKind::Mp3:
        return open_mp3_source(path, output);
    case InputKind::Mp4:
        break;
    }
    return std::make_unique<Mp4Source>(path, output);
}

struct Input {
    InputKind kind;
    std::string path;
};

// The first counts of every input, side by side.
int64_t count_samples(const std::vector<std::unique_ptr<TrackSource>>& sources) {
    std::vector<std::future<int64_t>> counts;
    for (const std::unique_ptr<TrackSource>& source : sources)
        counts.push_back(std::async(std::launch::async, [&source] { return source->count_samples(); }));
    int64_t samples = 0;
    for (std::future<int64_t>& count : counts)
        samples += count.get();
    return samples;
}

// Writes OUT.part from OUT's tracks, if OUT exists, and the inputs', then
// moves it onto OUT. With reserve, the index goes into space counted out
// for the samples ahead of the media; otherwise it is moved to the front
// at the end.
void build(const std::vector<Input>& inputs, AVRational rate, const std::string& out, bool reserve) {
    PartFile part(out);
    Mp4Output output(part, out, "mp4");
    std::vector<std::unique_ptr<TrackSource>> sources;
    std::error_code ignored;
    if (std::filesystem::exists(out, ignored))
        sources.push_back(std::make_unique<Mp4Source>(out, output));
    for (const Input& input : inputs)
        sources.push_back(open_source(input.kind, input.path, rate, output));
    std::optional<int64_t> samples;
    if (reserve)
        samples = count_samples(sources);
    output.write_header(samples);
    write_interleaved(sources, output);
    output.finish();
    part.commit();
}

void add_tracks(int argc, const char* const* argv) {
    const CommandLine line = read_command_line(argc, argv, {"-fps"}, 1, USAGE, "-add");
    const std::string& rate_text = line.options.at("-fps");
    const std::string& out = line.values[0];
    const std::optional<AVRational> rate = parse_frame_rate(rate_text);
    if (!rate)
        throw ToolError("invalid frame rate " + quoted(rate_text));
    std::vector<Input> inputs;
    for (const std::string& path : line.repeated)
        inputs.push_back({input_kind(path), path});
    try {
        build(inputs, *rate, out, true);
    } catch (const IndexReserveShort&) {
        // A stream with more samples than its first count: once more, the slow way.
        build(inputs, *rate, out, false);
    }
}

}  // namespace
}  // namespace outside

int main(int argc, char** argv) {
    // The muxer grows each track's sample table with realloc, a thousand
    // samples at a time: from this size on the table is mapped memory, which
    // grows without being copied.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    outside::silence_av_log();
    return outside::run_tool("MP4Box", [&] { outside::add_tracks(argc, argv); });
}
