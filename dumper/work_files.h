#pragma once
// The work files of a split are named P + a suffix: P is the input, or the
// name given with --output-prefix. A conversion keeps them in its private
// work folder named after WORK: Quorvil writes the video and the audio
// streams under these names, and the engine expects them there and names the
// files of the other tools from this one table. Standard library only.

#include <cstdint>
#include <string>

namespace quorvil::work_files {

constexpr const char* WORK = "work";      // what a conversion's work files are named after
constexpr const char* VIDEO = ".264";      // the video, from Quorvil
constexpr const char* MUX = ".mux.mp4";    // the MP4 while it is built
constexpr const char* PART = ".part";      // where a tool writes a file before it renames it
constexpr const char* LOCK = ".lock";      // beside the input, held while it is converted

// Extensions of the files of audio stream n, ".n." + extension: Quorvil's
// MP3 or AAC, the decoder's WAV, the encoder's M4A.
constexpr const char* MP3 = "mp3";
constexpr const char* AAC = "aac";
constexpr const char* WAV = "wav";
constexpr const char* M4A = "m4a";

// ".n.extension", e.g. ".0.aac".
inline std::string stream_suffix(uint32_t n, const std::string& extension) {
    return "." + std::to_string(n) + "." + extension;
}

}  // namespace quorvil::work_files
