#pragma once
// The line of one running file on a terminal: its own share, its name,
// "(n/N)" and its step.

#include <string>

struct TLiveLine {
    int Percent = 0;       // of the file's own work
    std::string Name;      // the file name part
    std::string Count;     // "(3/6)"
    std::string Step;      // "处理：合成MP4"
    std::string BareStep;  // "合成MP4"
};

// "[ 37%] clip.pmp (3/6) 处理：合成MP4" in at most columns columns. Where it
// is wider, the name is elided in its middle down to 8 columns, then the
// step goes without "处理：", then the step is cut at its end; "(n/N)" stays.
std::string FitLiveLine(const TLiveLine& line, int columns);
