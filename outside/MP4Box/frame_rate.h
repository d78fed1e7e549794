#pragma once
// The -fps value: decimal text taken as an exact fraction, with the NTSC
// rates written in their usual short forms, or a fraction N/D.

#include <optional>
#include <string_view>

extern "C" {
#include <libavutil/rational.h>
}

namespace outside {

// "25.000" -> 25/1, "12.5" -> 25/2; 23.976, 29.97 and 59.94 (in any number
// of trailing zeros) -> 24000/1001, 30000/1001, 60000/1001; "30000/1001" as
// written, "50/2" -> 25/1. Empty for text that is no positive decimal or
// fraction of whole numbers up to 1000.
std::optional<AVRational> parse_frame_rate(std::string_view text);

}  // namespace outside
