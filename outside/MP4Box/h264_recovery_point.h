#pragma once
// The recovery point SEI that tells a reader a picture other than an IDR
// picture is a random access point. Readers such as FFmpeg's take an MP4's
// sync sample flag only for IDR pictures and for pictures with this SEI, and
// decode nothing after a seek to any other; a raw stream from a splitter
// that removed its SEI units has lost it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace outside {

// Whether the SEI NAL unit NAL (from its header byte on) holds a recovery point message.
bool has_recovery_point(const uint8_t* nal, size_t size);

// An SEI NAL unit with a recovery point message: recovery_frame_cnt 0, exact match.
std::span<const uint8_t> recovery_point_sei();

}  // namespace outside
