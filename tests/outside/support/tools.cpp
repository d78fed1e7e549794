#include "tools.h"

namespace outside_test {

const std::string MP4BOX = OUTSIDE_MP4BOX;
const std::string NERO_AAC_ENC = OUTSIDE_NERO_AAC_ENC;
const std::string FFMPEG = OUTSIDE_FFMPEG;
const std::string FFPROBE = OUTSIDE_FFPROBE;
const std::string X264 = OUTSIDE_X264;
const std::string LAME = OUTSIDE_LAME;
const std::string GST_LAUNCH = OUTSIDE_GST_LAUNCH;

}  // namespace outside_test
