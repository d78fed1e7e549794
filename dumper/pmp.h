#pragma once
// Layout of a PMP file: a 56-byte header, an index of packet sizes, the packets.

#include <cstdint>

namespace quorvil::pmp {

constexpr uint32_t HEADER_SIZE = 56;
constexpr uint32_t MAGIC = 0x6D706D70;  // "pmpm"
constexpr uint32_t MAX_TRACKS = 10;     // audio track files written

// Format codes.
constexpr uint32_t VERSION_1 = 1;       // the only version read
constexpr uint32_t VIDEO_H264 = 1;      // the only video format read
constexpr uint32_t AUDIO_MP3 = 0;       // any other audio format is AAC

// Header field offsets.
constexpr uint32_t OFF_MAGIC = 0;
constexpr uint32_t OFF_VERSION = 4;
constexpr uint32_t OFF_VIDEO_FORMAT = 8;
constexpr uint32_t OFF_FRAME_COUNT = 12;
constexpr uint32_t OFF_FRAME_DURATION = 24;     // a frame lasts this word / the next, in seconds
constexpr uint32_t OFF_FRAME_SCALE = 28;
constexpr uint32_t OFF_AUDIO_FORMAT = 32;       // 0: MP3, otherwise AAC
constexpr uint32_t OFF_AUDIO_STREAM_COUNT = 36;
constexpr uint32_t OFF_AUDIO_RATE = 48;

// Packet: audio frames per stream (1 byte), two uninterpreted words, the
// video size, then the audio size table, the video frame, the audio frames.
constexpr uint32_t PKT_AUDIO_FRAMES = 0;
constexpr uint32_t PKT_VIDEO_SIZE = 9;
constexpr uint32_t PKT_AUDIO_SIZES = 13;

inline uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// An index entry's packet size (bit 0 is not part of it).
inline uint32_t packet_size(uint32_t entry) { return entry >> 1; }

// Where the index of frame_count entries ends and the packets begin.
inline uint64_t index_end(uint32_t frame_count) { return HEADER_SIZE + uint64_t(4) * frame_count; }

}  // namespace quorvil::pmp
