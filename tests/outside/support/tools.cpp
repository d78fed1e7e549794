/*
 * Defines the tool paths from macros set at build time and counts the CPUs this process may run
 * on.
 */
#include "tools.h"

#include <sched.h>

namespace outside_test {

const std::string MP4BOX = OUTSIDE_MP4BOX;
const std::string NERO_AAC_ENC = OUTSIDE_NERO_AAC_ENC;
const std::string FFMPEG = OUTSIDE_FFMPEG;
const std::string FFPROBE = OUTSIDE_FFPROBE;
const std::string X264 = OUTSIDE_X264;
const std::string LAME = OUTSIDE_LAME;
const std::string GST_LAUNCH = OUTSIDE_GST_LAUNCH;
const std::string FAAD = OUTSIDE_FAAD;
const std::string NERO_WITHOUT_PREROLL = OUTSIDE_NERO_WITHOUT_PREROLL;
const std::string NERO_FAILING_SEGMENT = OUTSIDE_NERO_FAILING_SEGMENT;

int usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // When the affinity query fails, one CPU is assumed.
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

}  // namespace outside_test
