#pragma once
// Cuts real elementary streams into the frames a PMP packet carries: H.264
// access units, raw AAC frames from ADTS, MP3 frames.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testmedia {

using Bytes = std::vector<uint8_t>;

// The access units of an Annex B stream, each with the start codes of its
// NAL units. A new unit begins at a delimiter, SPS, PPS or SEI once the
// current one has a slice, or at a slice with first_mb_in_slice 0 after a
// slice. Bytes before the first start code go with the first unit.
std::vector<Bytes> split_access_units(const Bytes& stream);
// The stream without its SEI units and, when setsToo, without the SPS and
// PPS units after its first slice.
Bytes without_sei(const Bytes& stream, bool setsToo);
// The NAL header byte of every NAL unit of an Annex B stream, in order.
std::vector<uint8_t> nal_headers(const Bytes& stream);

struct AudioFrames {
    std::vector<Bytes> frames;
    uint32_t rate = 0;               // Hz
    uint32_t samples_per_frame = 0;  // per channel
    std::string error;               // empty when the whole stream was cut
};

// The raw AAC frames of an ADTS stream, without their 7- or 9-byte headers.
AudioFrames adts_frames(const Bytes& stream);
// The ADTS sampling frequency index of rate (Hz); none for a rate without one.
std::optional<unsigned> adts_rate_index(uint32_t rate);
// A 7-byte ADTS header, built bit by bit, for raw_size bytes of AAC-LC
// without CRC: ID 1 (MPEG-2) or 0 (MPEG-4), the sampling frequency index,
// the channel configuration, buffer fullness 0x7FF, one raw data block.
Bytes adts_header(size_t raw_size, unsigned mpeg2, unsigned rate_index, unsigned channel_config);

// The frames of an MP3 stream (layer III), after any ID3v2 tag and up to
// any trailing ID3v1 tag.
AudioFrames mp3_frames(const Bytes& stream);

}  // namespace testmedia
