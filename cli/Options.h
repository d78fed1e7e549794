#pragma once
// The command line of tovrane-cli.

#include <cstdint>
#include <string>
#include <vector>

struct TCliOptions {
    std::string FrameRate = "23.976";
    int32_t AudioBitrate = 128000;
    std::vector<std::string> Files;
};

enum class TParseResult { Run, Help, Version, Bad };

extern const char* const USAGE;

// Reads the arguments after the program name; on Bad, error says why.
TParseResult ParseOptions(const std::vector<std::string>& arguments, TCliOptions& options, std::string& error);
