#include "mp3_silence.h"

#include <algorithm>

namespace outside {
namespace {

// CRC-16 (polynomial 0x8005, most significant bit first) from CRC over BYTES.
uint16_t crc16(uint16_t crc, const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

}  // namespace

std::vector<uint8_t> silent_mp3_frame(const Mp3Header& first) {
    std::vector<uint8_t> frame(first.frame_size, 0);
    std::copy(first.bytes.begin(), first.bytes.end(), frame.begin());
    if (first.has_crc) {
        // Over the header's last two bytes and the side information.
        const size_t side_info = MP3_HEADER_SIZE + 2;
        const uint16_t crc = crc16(crc16(0xffff, &frame[2], 2), &frame[side_info], mp3_side_info_size(first));
        frame[4] = static_cast<uint8_t>(crc >> 8);
        frame[5] = static_cast<uint8_t>(crc);
    }
    return frame;
}

}  // namespace outside
