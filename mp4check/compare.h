#pragma once
// The check of an MP4 against its source PMP, as the split reads the
// source (no split on disk): the H.264 track and one audio track per
// source stream, frame by frame. Other tracks and the file's layout are
// not judged. Standard library and POSIX only.

#include <cstdint>
#include <string>
#include <vector>

namespace mp4check {

// Whether the MP4's audio holds the source's frames, or was encoded again
// from them (MP3 sources only; an AAC source's audio is always kept).
enum class Audio { Kept, EncodedAgain };

struct Verdict {
    enum class Outcome {
        Identical,
        Different,         // `difference` says where first
        SourceUnreadable,  // not a PMP file the split takes, or no packet in it
        Mp4Unreadable,     // no regular file to read
    };
    Outcome outcome = Outcome::Identical;
    // The first difference in the system's words: "第 N 帧视频不同",
    // "音频流 n 第 N 帧不同", "缺少音频流 n" or "视频帧数不同"; streams
    // numbered from 0 as the work files are, frames from 1.
    std::string difference;
    // Per kept audio stream: the MP4's silent frames standing for a damaged
    // stretch of the source.
    std::vector<uint64_t> silent_frames;
    // The stretches of the source whose checks made the verdict, each read
    // on a CPU of its own.
    uint32_t stretches = 1;
};

// `stretches`: how many stretches of the source to check at once, each on
// a CPU of its own; 0 for as many as stretches_for() gives.
Verdict compare_with_source(const std::string& pmp_path, const std::string& mp4_path, Audio audio,
                            uint32_t stretches = 0);

}  // namespace mp4check
