/*
 * Parses MPEG audio Layer III frame headers and Xing or Info tags, reads the AAC
 * AudioSpecificConfig, and recognises the silent frames a writer inserts. mp3_frame is the base:
 * mp3_info_frame and silent_mp3_frame both begin by parsing its header. The AAC parsing goes
 * through bytes::BitReader, whose bits() gives no value once the input runs out, so a short input
 * ends as none or false rather than reading past the end.
 */
#include "audio_formats.h"

#include <cstring>

#include "adts_rates.h"
#include "bit_reader.h"

namespace mp4check {

namespace {

// Layer III bit rates in kbit/s by index, MPEG-1 and MPEG-2/2.5.
constexpr uint32_t BITRATES[2][15] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Sampling rates by index: MPEG-1, MPEG-2, MPEG-2.5.
constexpr uint32_t MP3_RATES[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// Raw AAC syntax element ids.
constexpr uint32_t SCE = 0, CPE = 1, LFE = 3, END = 7;

// An individual_channel_stream of a long window with max_sfb 0 and no tools.
bool empty_channel(bytes::BitReader& in) {
    // All six fields are read before any is checked. Comparing an empty optional with 0u is false,
    // so running out of bits makes the channel count as not empty.
    const std::optional<uint32_t> gain = in.bits(8);
    const std::optional<uint32_t> reserved = in.bits(1);
    const std::optional<uint32_t> sequence = in.bits(2);
    const std::optional<uint32_t> shape = in.bits(1);
    const std::optional<uint32_t> max_sfb = in.bits(6);
    const std::optional<uint32_t> tools = in.bits(4);  // predictor, pulse, tns, gain control
    // Window sequence 2 (eight short windows) is refused, so only the long-window layout read here
    // is accepted.
    return gain && reserved == 0u && sequence && *sequence != 2 && shape && max_sfb == 0u && tools == 0u;
}

}  // namespace

std::optional<Mp3Frame> mp3_frame(const uint8_t* data, size_t size) {
    // The first 11 bits must all be set, which is the frame sync.
    if (size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return std::nullopt;
    const unsigned version_bits = (data[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const unsigned layer = (data[1] >> 1) & 3;         // 1: Layer III
    const unsigned bitrate_index = data[2] >> 4;
    const unsigned rate_index = (data[2] >> 2) & 3;
    // Refused: the reserved version, any layer other than III, free format (index 0), the invalid
    // index 15 and the reserved rate index.
    if (version_bits == 1 || layer != 1 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
        return std::nullopt;
    Mp3Frame f;
    const bool mpeg1 = version_bits == 3;
    f.version = mpeg1 ? 1 : 2;
    // Version bits 0 (MPEG-2.5) take the third row.
    f.sample_rate = MP3_RATES[mpeg1 ? 0 : version_bits == 2 ? 1 : 2][rate_index];
    // Channel mode 3 is mono.
    f.channels = (data[3] >> 6) == 3 ? 1 : 2;
    // A protection bit of 0 means a 16-bit CRC follows the 4-byte header.
    f.crc = (data[1] & 1) == 0;
    const uint32_t bitrate = BITRATES[mpeg1 ? 0 : 1][bitrate_index] * 1000;
    // For example, MPEG-1 at 128 kbit/s and 44100 Hz gives 144*128000/44100 = 417 bytes by integer
    // division; a set padding bit makes it 418.
    f.size = (mpeg1 ? 144 : 72) * bitrate / f.sample_rate + ((data[2] >> 1) & 1);
    f.samples = mpeg1 ? 1152 : 576;
    return f;
}

std::optional<Mp3InfoFrame> mp3_info_frame(const uint8_t* data, size_t size) {
    const std::optional<Mp3Frame> f = mp3_frame(data, size);
    if (!f) return std::nullopt;
    // The tag follows the side information.
    const size_t side_info = f->version == 1 ? (f->channels == 1 ? 17 : 32) : (f->channels == 1 ? 9 : 17);
    size_t at = 4 + (f->crc ? 2 : 0) + side_info;
    // The 8 bytes are the tag and its 4-byte flags field; only the flags' low byte is used.
    if (size < at + 8 || (std::memcmp(data + at, "Xing", 4) != 0 && std::memcmp(data + at, "Info", 4) != 0))
        return std::nullopt;
    Mp3InfoFrame info;
    // Flags: frames, bytes, TOC and quality fields present.
    const uint32_t flags = data[at + 7];
    // Skips the fields the flags say are present: with flags 0x0F that is 8+4+4+100+4 = 120 bytes
    // past the tag.
    at += 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
    // The LAME extension: version (9 bytes), revision, lowpass, replay gain
    // (8), flags, bit rate, then 12 bits of delay and 12 of padding.
    constexpr size_t GAP_AT = 21;
    // GAP_AT is 9+1+1+8+1+1 = 21, and the three bytes there hold two 12-bit values.
    if (size >= at + GAP_AT + 3 && std::memcmp(data + at, "LAME", 4) == 0) {
        const uint8_t* gap = data + at + GAP_AT;
        // For example, bytes 24 02 40 (hex) give a delay of 0x240 = 576 and a padding of 0x240 =
        // 576, so trimmed is 1152.
        info.trimmed = (uint32_t(gap[0]) << 4 | gap[1] >> 4) + ((uint32_t(gap[1]) & 0x0F) << 8 | gap[2]);
    }
    return info;
}

std::optional<AacConfig> aac_config(const std::vector<uint8_t>& config) {
    bytes::BitReader in(config.data(), config.size());
    AacConfig c;
    std::optional<uint32_t> type = in.bits(5);
    // Object type 31 is an escape: the real type is 32 plus the next 6 bits.
    if (type == 31u) {
        const std::optional<uint32_t> extended = in.bits(6);
        type = extended ? std::optional<uint32_t>(32 + *extended) : std::nullopt;
    }
    const std::optional<uint32_t> index = in.bits(4);
    if (!type || !index) return std::nullopt;
    c.object_type = *type;
    c.rate_index = *index;
    // Index 15 writes the rate out in 24 bits. An index from ADTS_RATE_COUNT up to 14 leaves
    // sample_rate at 0.
    if (*index == 15) {
        const std::optional<uint32_t> rate = in.bits(24);
        if (!rate) return std::nullopt;
        c.sample_rate = *rate;
    } else if (*index < bytes::ADTS_RATE_COUNT) {
        c.sample_rate = bytes::ADTS_RATES[*index];
    }
    const std::optional<uint32_t> channels = in.bits(4);
    if (!channels) return std::nullopt;
    c.channel_config = *channels;
    return c;
}

bool silent_aac_frame(const uint8_t* data, size_t size) {
    bytes::BitReader in(data, size);
    bool any = false;
    for (;;) {
        const std::optional<uint32_t> id = in.bits(3);
        if (!id) return false;
        if (*id == END) break;
        // Only SCE, CPE and LFE elements are accepted, each followed by a 4-bit instance tag.
        if ((*id != SCE && *id != CPE && *id != LFE) || !in.bits(4)) return false;  // element_instance_tag
        // A CPE with common_window 0 carries two individual channel streams: the first is read
        // here, the second on the next line.
        if (*id == CPE && (in.bits(1) != 0u || !empty_channel(in))) return false;  // common_window 0
        if (!empty_channel(in)) return false;
        any = true;
    }
    // Nothing but zero bits up to the end.
    for (std::optional<unsigned> bit; (bit = in.bit());)
        if (*bit) return false;
    // A frame holding nothing but END is not counted as silence.
    return any;
}

bool silent_mp3_frame(const uint8_t* data, size_t size) {
    const std::optional<Mp3Frame> f = mp3_frame(data, size);
    // The data must be exactly one whole frame.
    if (!f || f->size != size) return false;
    // Everything after the header and the CRC, if present, must be zero.
    for (size_t i = f->crc ? 6 : 4; i < size; ++i)
        if (data[i] != 0) return false;
    return true;
}

}  // namespace mp4check
