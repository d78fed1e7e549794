/*
 * Reads a four-byte MPEG audio Layer III header into an Mp3Header, deriving the version, sampling
 * rate, channel count, CRC flag and frame length from its bit fields through the tables below. The
 * other functions read only fields that parsing fills in. The frame length comes from
 * mp3_frame_samples, so header.version must be set before that call.
 */
#include "mp3_header.h"

namespace outside {
namespace {

// Version bits -> version; 1 is reserved.
constexpr int VERSION_RESERVED = 1;
// Index 1 is never looked up, because read_mp3_header refuses the reserved bits first; it is
// filled only so the two version bits can index the array directly.
constexpr MpegVersion VERSIONS[] = {MpegVersion::Mpeg25, MpegVersion::Mpeg25, MpegVersion::Mpeg2,
                                    MpegVersion::Mpeg1};
constexpr int LAYER_III = 1;
// Sampling rate index -> Hz, for MPEG-1; MPEG-2 halves it, MPEG-2.5 quarters it. 3 is reserved.
constexpr int MPEG1_RATES[] = {44100, 48000, 32000};
// Bit rate index -> kbit/s for Layer III; 0 is free format, 15 is reserved.
constexpr int MPEG1_BIT_RATES[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
// Serves both MPEG-2 and MPEG-2.5.
constexpr int MPEG2_BIT_RATES[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int MODE_MONO = 3;

}  // namespace

bool read_mp3_header(const uint8_t* data, size_t size, Mp3Header& header) {
    if (size < MP3_HEADER_SIZE || data[0] != 0xff || (data[1] & 0xe0) != 0xe0)  // frame sync
        return false;
    const int version_bits = (data[1] >> 3) & 3;
    const int layer = (data[1] >> 1) & 3;
    const int bit_rate_index = data[2] >> 4;
    const int rate_index = (data[2] >> 2) & 3;
    // Free format (index 0) and index 15 give no bit rate, so no frame length could be computed.
    if (version_bits == VERSION_RESERVED || layer != LAYER_III || bit_rate_index == 0 || bit_rate_index == 15 ||
        rate_index == 3)
        return false;
    header.version = VERSIONS[version_bits];
    const bool mpeg1 = header.version == MpegVersion::Mpeg1;
    // Halving or quartering is a right shift: rate index 0 under MPEG-2.5 gives 44100 >> 2 = 11025
    // Hz.
    header.sample_rate = MPEG1_RATES[rate_index] >> (mpeg1 ? 0 : header.version == MpegVersion::Mpeg2 ? 1 : 2);
    // The channel mode is the top two bits of the fourth byte; every mode but 3 counts as two
    // channels.
    header.channels = (data[3] >> 6) == MODE_MONO ? 1 : 2;
    // A protection bit of 0 means a CRC follows.
    header.has_crc = (data[1] & 0x01) == 0;
    const int padding = (data[2] >> 1) & 1;
    // Index 9 under MPEG-1 gives 128000 bit/s, so at 44100 Hz the frame is 1152 / 8 * 128000 /
    // 44100 = 417 bytes, or 418 with padding.
    const size_t bit_rate = 1000 * static_cast<size_t>((mpeg1 ? MPEG1_BIT_RATES : MPEG2_BIT_RATES)[bit_rate_index]);
    // A frame holds frame_samples / 8 bytes for each bit per second.
    header.frame_size = static_cast<size_t>(mp3_frame_samples(header)) / 8 * bit_rate /
                            static_cast<size_t>(header.sample_rate) + static_cast<size_t>(padding);
    // The raw bytes are kept so a silent frame can repeat them.
    header.bytes = {data[0], data[1], data[2], data[3]};
    return true;
}

// Bit rate, CRC and padding are not compared.
bool same_mp3_track(const Mp3Header& a, const Mp3Header& b) {
    return a.version == b.version && a.sample_rate == b.sample_rate && a.channels == b.channels;
}

int mp3_frame_samples(const Mp3Header& header) {
    return header.version == MpegVersion::Mpeg1 ? 1152 : 576;
}

size_t mp3_side_info_size(const Mp3Header& header) {
    if (header.version == MpegVersion::Mpeg1)
        return header.channels == 1 ? 17 : 32;
    return header.channels == 1 ? 9 : 17;
}

}  // namespace outside
