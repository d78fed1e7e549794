#pragma once
// The command of each conversion stage: the program in AppDir, its argument
// vector, and the text form of the command for tests and logs.

#include <cstdint>
#include <string>
#include <vector>

namespace tovrane {

// The tools in AppDir, by their file names.
inline constexpr const char* SPLITTER = "Quorvil";
inline constexpr const char* DECODER = "lame";
inline constexpr const char* MULTIPLEXER = "MP4Box";
inline constexpr const char* ENCODER = "neroAacEnc_SSE2";
inline constexpr const char* CHECKER = "tovrane-verify";
// Every tool, in the order the start-up check looks for them.
inline constexpr const char* TOOL_NAMES[] = {SPLITTER, DECODER, MULTIPLEXER, ENCODER, CHECKER};

struct TCommand {
    std::string Program;                 // file name in AppDir, e.g. "MP4Box"
    std::vector<std::string> Arguments;  // one element per argument, never re-split
    // The documented text form, for a log or a test (no front end shows it):
    // MP4Box -fps 25.000 -add "a.264" "a.mp4"
    std::string Text;
    std::vector<std::string> Environment;  // "NAME=VALUE" set for this run over the process's own
};

// Quorvil "P" --output-prefix=W: the streams of the input P named after W.
TCommand SplitCommand(const std::string& P, const std::string& W);
// With W for P below, the names of the work files in the working folder.
// lame --decode "P.n.mp3" "P.n.wav"
TCommand DecodeCommand(const std::string& P, int n);
// neroAacEnc_SSE2 -br BITRATE -if "P.n.wav" -of "P.n.m4a"
TCommand EncodeCommand(int32_t audioBitrate, const std::string& P, int n);
// MP4Box -fps RATE -add "INPUT1" -add "INPUT2" ... "TARGET": the tracks in the order of inputs
TCommand MuxCommand(const std::string& frameRate, const std::vector<std::string>& inputs, const std::string& target);
// tovrane-verify [--audio-encoded] "P" "MP4": MP4 against its source P, its
// MP3 audio encoded again to AAC when audioEncoded is true.
TCommand VerifyCommand(const std::string& P, const std::string& mp4, bool audioEncoded);

}  // namespace tovrane
