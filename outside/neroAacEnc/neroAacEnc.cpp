// neroAacEnc_SSE2 stand-in: neroAacEnc_SSE2 -br BITRATE -if IN.wav -of OUT.m4a
//
// Encodes a PCM WAV file as AAC-LC at BITRATE bit/s into an M4A file, written
// as OUT.part and renamed onto OUT only when complete. A long WAV is encoded
// in segments side by side (wav_encode.h).

#include <string>

#include "av_errors.h"
#include "command_line.h"
#include "encoder_threads.h"
#include "mp4_output.h"
#include "part_file.h"
#include "tool_error.h"
#include "wav_encode.h"

namespace outside {
namespace {

const char USAGE[] = "neroAacEnc_SSE2 -br BITRATE -if IN.wav -of OUT.m4a";
constexpr int64_t LOWEST_BIT_RATE = 8000;
constexpr int64_t HIGHEST_BIT_RATE = 1000000;

// A bit rate in bit/s, as plain digits.
int64_t parse_bit_rate(const std::string& text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > HIGHEST_BIT_RATE)
            throw ToolError("invalid bit rate " + quoted(text));
        value = value * 10 + (c - '0');
    }
    if (text.empty() || value < LOWEST_BIT_RATE || value > HIGHEST_BIT_RATE)
        throw ToolError("invalid bit rate " + quoted(text) + " (expected " + std::to_string(LOWEST_BIT_RATE) +
                        " to " + std::to_string(HIGHEST_BIT_RATE) + " bit/s)");
    return value;
}

void encode(int argc, const char* const* argv) {
    const CommandLine line = read_command_line(argc, argv, {"-br", "-if", "-of"}, 0, USAGE);
    const int64_t bit_rate = parse_bit_rate(line.options.at("-br"));
    const std::string& in = line.options.at("-if");
    const std::string& out = line.options.at("-of");

    WavReader wav(in);
    PartFile part(out);
    Mp4Output output(part, out, "ipod");
    encode_wav(wav, in, bit_rate, encoder_threads(), output);
    output.finish();
    part.commit();
}

}  // namespace
}  // namespace outside

int main(int argc, char** argv) {
    outside::silence_av_log();
    return outside::run_tool("neroAacEnc_SSE2", [&] { outside::encode(argc, argv); });
}
