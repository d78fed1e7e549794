#pragma once
// The stages of one file's conversion, and the causes of a failure that are
// no stage's own.

namespace tovrane {

// In the order they run; Decode and Encode once for each MP3 stream that is
// encoded again.
enum class TStage {
    Split,   // the splitter writes the video and the audio streams
    Decode,  // an MP3 stream to WAV
    Encode,  // a WAV to AAC
    Mux,     // the multiplexer builds the MP4, which then moves into place
    Verify,  // the checker compares the MP4 with its source
};

// Why a file failed, where its stage's tool alone does not tell.
enum class TFailureCause {
    None,        // the stage failed
    Source,      // before any stage: the file cannot be converted (TSourceProblem says why)
    Folder,      // before any stage: its MP4 and work would go into a folder that cannot be written
    Busy,        // before any stage: another run converts it
    NoVideo,     // after Split: it wrote no video
    NoAudio,     // after Split: it wrote no audio stream
    DiskFull,    // the stage failed while its folder's disk was full
    Incomplete,  // the source ends early
    Differs,     // after Verify: the MP4 differs from its source
};

}  // namespace tovrane
