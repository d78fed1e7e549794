#pragma once
// ADTS files made frame by frame, as the splitter writes them from a PMP
// file's raw AAC frames.

#include <cstdint>
#include <string>
#include <vector>

namespace outside_test {

using RawFrame = std::vector<uint8_t>;

// The raw AAC frames of an ADTS file, without their headers.
std::vector<RawFrame> raw_aac_frames(const std::string& adts_path);

// RAW behind a 7-byte ADTS header: AAC-LC, no CRC, the sampling rate RATE
// (Hz) and CHANNEL_CONFIG.
std::string adts_frame(const RawFrame& raw, int rate, int channel_config);

}  // namespace outside_test
