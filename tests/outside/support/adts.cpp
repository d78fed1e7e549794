/*
 * Wraps and unwraps ADTS frames for tests through the testmedia helpers. raw_aac_frames reads a
 * whole file and splits it into frames without headers. adts_frame puts a new 7-byte header before
 * one raw frame.
 */
#include "adts.h"

#include <optional>
#include <stdexcept>

#include "media_frames.h"
#include "whole_file.h"

namespace outside_test {

std::vector<RawFrame> raw_aac_frames(const std::string& adts_path) {
    const testmedia::AudioFrames frames =
        testmedia::adts_frames(testfile::read_file<testmedia::Bytes>(adts_path).value_or(testmedia::Bytes{}));
    // An unreadable file is parsed as empty bytes; a parser error is thrown with the path.
    if (!frames.error.empty())
        throw std::runtime_error(adts_path + ": " + frames.error);
    return frames.frames;
}

std::string adts_frame(const RawFrame& raw, int rate, int channel_config) {
    const std::optional<unsigned> rate_index = testmedia::adts_rate_index(static_cast<uint32_t>(rate));
    // A rate with no ADTS index is refused rather than coded as another rate.
    if (!rate_index)
        throw std::invalid_argument("no ADTS sampling frequency index for " + std::to_string(rate));
    const testmedia::Bytes header =
        testmedia::adts_header(raw.size(), 0, *rate_index, static_cast<unsigned>(channel_config));
    std::string frame(header.begin(), header.end());
    frame.append(raw.begin(), raw.end());
    return frame;
}

}  // namespace outside_test
