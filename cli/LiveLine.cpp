/*
 * Fits one file's line into the terminal width in steps, each tried only when the wider form does
 * not fit.
 */
#include "LiveLine.h"

#include <cstdio>

#include "Columns.h"

namespace {

constexpr int NAME_COLUMNS_LEAST = 8;

}  // namespace

std::string FitLiveLine(const TLiveLine& line, int columns) {
    char percent[16];
    // %3d pads to three places, so "[  5%] " and "[100%] " take the same seven columns.
    std::snprintf(percent, sizeof percent, "[%3d%%] ", line.Percent);
    const std::string lead = percent;
    const std::string count = " " + line.Count + " ";
    const std::string whole = lead + line.Name + count + line.Step;
    if (ColumnsOf(whole) <= columns) return whole;
    const int nameRoom = columns - ColumnsOf(lead + count + line.Step);
    if (nameRoom >= NAME_COLUMNS_LEAST) return lead + ElideMiddle(line.Name, nameRoom) + count + line.Step;
    const std::string named = lead + ElideMiddle(line.Name, NAME_COLUMNS_LEAST) + count;
    const std::string step = CutToColumns(line.BareStep, columns - ColumnsOf(named));
    if (!step.empty()) return named + step;
    // Too narrow for a step: as much of the line as the terminal has.
    return CutToColumns(named + line.BareStep, columns);
}
