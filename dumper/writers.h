#pragma once
// Elementary stream writers: one frame of a PMP packet in, bytes of a raw
// stream file out.

#include <cstddef>
#include <cstdint>

#include "sink.h"

namespace quorvil {

extern const uint8_t AAC_ADTS[7];
// The start codes of the byte stream: Quorvil's documented constant tables;
// the writers keep the start codes of their input and use neither.
extern const uint8_t NAL_PRE3[3];
extern const uint8_t NAL_PRE4[4];

struct NalHit {
    uint32_t pos;     // offset of the start code, or size when none is found
    uint32_t skip;    // start code length + 1 (4 or 5), 0 when none is found
    uint8_t header;   // NAL header byte, 0 when none is found
};

// The next start code at or after `from`.
NalHit find_nal(const uint8_t* buf, uint32_t size, uint32_t from);

// Writes one video frame without its SEI (0x06) and delimiter (0x09) units.
bool dumpavc(Sink& out, const uint8_t* frame, uint32_t size);
// What an AAC track's writer keeps from one frame to the next.
struct AacTrack {
    uint8_t channel_config = 2;  // of the last frame written
};

// Whether dumpaac writes a frame of `length` bytes: the ADTS frame-length
// field has 13 bits and counts the 7 header bytes too.
constexpr bool aac_frame_written(uint32_t length) { return length <= 0x1FFF - 7; }
// What dumpmp3 writes for a frame of `length` bytes.
constexpr bool mp3_frame_written(uint32_t length) { return length > 0; }
// Whether the split writes a frame of `length` bytes of an AAC or MP3 stream.
constexpr bool frame_written(bool aac, uint32_t length) {
    return aac ? aac_frame_written(length) : mp3_frame_written(length);
}

// Writes a 7-byte ADTS header and the raw AAC frame. A frame too long for
// the header's length field is skipped (nothing written, true returned).
bool dumpaac(Sink& out, const uint8_t* frame, uint32_t length, uint32_t rate, AacTrack& track);
// Writes one MP3 frame unchanged.
bool dumpmp3(Sink& out, const uint8_t* frame, uint32_t length);

// ADTS channel configuration of a raw AAC frame: 1 when its first element
// other than fill (FIL) and data (DSE) elements is a single channel element,
// 2 when it is any other element but the end, `previous` when the frame ends
// before such an element.
uint8_t aac_channel_config(const uint8_t* frame, uint32_t length, uint8_t previous);

// ADTS header bytes for a frame of `length` bytes at `rate` Hz.
void adts_header(uint8_t header[7], uint32_t length, uint32_t rate, uint8_t channel_config = 2);

}  // namespace quorvil
