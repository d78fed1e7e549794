#pragma once
// The command line of tovrane-cli.

#include <cstdint>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "Choices.h"
#include "CommandLine.h"
#include "job/HeaderRate.h"

struct TCliOptions {
    std::string FrameRate = tovrane::AUTO_FRAME_RATE;
    int32_t AudioBitrate = tovrane::BITRATE_ITEMS[0].Value;
    bool KeepMp3 = false;       // MP3 audio into the MP4 as it is
    int Jobs = tovrane::DefaultJobs();  // files converted at once
    bool SkipExisting = false;  // leave out a file whose output exists and is non-empty
    bool KeepDate = false;      // give each MP4 its source's modification time
    bool Verify = true;         // check each MP4 against its source (--no-verify: not)
    bool CheckOnly = false;     // --verify: convert nothing, check the MP4s there
    std::string OutputDir;      // full path of the folder for every MP4; empty: beside each input
    std::vector<std::string> Files;  // full paths, folders not yet expanded
};

using tovrane::TParseResult;

extern const char* const USAGE;

// Reads the arguments after the program name; on Bad, error says why.
TParseResult ParseOptions(const std::vector<std::string>& arguments, TCliOptions& options, std::string& error);
