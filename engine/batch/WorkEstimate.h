#pragma once
// What a PMP file's header says about the work its conversion makes: how long
// it plays, its audio, and the room its work files take beside it.

#include <cstdint>
#include <string>

#include "files/SourceFile.h"

namespace tovrane {

struct TWorkPlan {
    uint64_t FileSize = 0;  // bytes of the PMP file
    double Duration = 0;    // seconds: frame_count at the header's rate (HeaderRate)
    bool Mp3 = false;       // the audio is MP3
    bool KeepMp3 = false;   // MP3 audio goes into the MP4 as it is, not decoded and encoded again
    int Streams = 0;        // audio streams, at most 10
    uint32_t AudioRate = 0; // samples a second

    // The one rule of whether the audio is decoded and encoded again to AAC.
    bool AudioEncodedAgain() const { return Mp3 && !KeepMp3; }
};

// The plan of a file of fileSize bytes with that header: zeros (FileSize
// aside) where the split does not take the header.
TWorkPlan WorkPlanOf(const TPmpHeader& header, uint64_t fileSize);
// The plan of the file P.
TWorkPlan ReadWorkPlan(const std::string& P);

// Expected sizes of the work files, from the plan.
uint64_t ExpectedWavBytes(const TWorkPlan& plan);                         // one stream, stereo assumed
uint64_t ExpectedM4aBytes(const TWorkPlan& plan, int32_t audioBitrate);  // one stream

// Room the work of the file needs where its work files go: the split
// streams (the file's size), for MP3 encoded again each stream's WAV and
// M4A, and the MP4 (the file's size); clamped to between the file's size and
// 20 times it.
uint64_t EstimateWorkBytes(const TWorkPlan& plan, int32_t audioBitrate);

}  // namespace tovrane
