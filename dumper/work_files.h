#pragma once
// The work files of an input P are named P + a suffix. Quorvil writes the
// video and the audio streams under these names, and the engine expects
// them there, names the files of the other tools, removes them all and keeps
// every name within the file system's limit, from this one table.
// Standard library only.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pmp.h"

namespace quorvil::work_files {

constexpr const char* VIDEO = ".264";      // the video, from Quorvil
constexpr const char* MUX = ".mux.mp4";    // the MP4 while it is built
constexpr const char* PART = ".part";      // where a tool writes a file before it renames it
constexpr const char* LOCK = ".lock";      // held while P is converted; not removed as a work file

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

// Every work file's suffix: the video; for each stream slot below
// MAX_TRACKS its MP3, AAC, M4A and WAV and the encoder's part file; the MP4
// and the multiplexer's part file.
inline const std::vector<std::string>& suffixes() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> all = {VIDEO};
        for (uint32_t n = 0; n < pmp::MAX_TRACKS; ++n) {
            for (const char* extension : {MP3, AAC, M4A, WAV}) all.push_back(stream_suffix(n, extension));
            all.push_back(stream_suffix(n, M4A) + PART);
        }
        all.push_back(MUX);
        all.push_back(std::string(MUX) + PART);
        return all;
    }();
    return table;
}

// The longest suffix of a name made for P: a work file's or the lock's.
inline size_t longest_suffix() {
    size_t longest = std::string(LOCK).size();
    for (const std::string& suffix : suffixes()) longest = std::max(longest, suffix.size());
    return longest;
}

}  // namespace quorvil::work_files
