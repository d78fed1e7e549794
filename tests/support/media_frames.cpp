/*
 * Cuts byte streams into frames using each stream's own headers. H.264 NAL units are found by
 * their 00 00 01 start codes, which nal_units lists once for the grouping and filtering functions
 * to walk. ADTS and MP3 frames are measured from the length that each header gives. The audio
 * cutters stop at the first header they reject and return the frames cut so far, with an error
 * naming its byte offset.
 */
#include "media_frames.h"

#include "start_code.h"

namespace testmedia {

namespace {

using enum bytes::NalType;

bool is_slice(uint8_t type) { return type >= NAL_SLICE && type <= NAL_IDR_SLICE; }
bool opens_unit(uint8_t type) {
    return type == NAL_AUD || type == NAL_SPS || type == NAL_PPS || type == NAL_SEI;
}

struct Nal {
    size_t start;   // first byte of the start code
    size_t header;  // offset of the NAL header byte
};

// A start code preceded by a zero byte is taken as the four-byte form, so the unit starts at that
// zero; floor keeps the previous unit's header byte from being taken as that zero. Example: 00 00
// 00 01 65 gives start 0 and header 4. The loop bound needs a byte after the start code, so a
// trailing 00 00 01 makes no unit.
std::vector<Nal> nal_units(const Bytes& s) {
    std::vector<Nal> units;
    size_t floor = 0;  // a start code never reaches back before this
    for (size_t p = 0; p + 3 < s.size(); ++p) {
        if (s[p] != 0 || s[p + 1] != 0 || s[p + 2] != 1) continue;
        const size_t start = (p > floor && s[p - 1] == 0) ? p - 1 : p;
        units.push_back({start, p + 3});
        floor = p + 4;
        p += 2;
    }
    return units;
}

const uint32_t ADTS_RATES[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                 22050, 16000, 12000, 11025, 8000,  7350};

// Layer III bitrates in kbit/s: MPEG-1, then MPEG-2 and 2.5.
const uint32_t MP3_BITRATES[2][16] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
const uint32_t MP3_RATES[3] = {44100, 48000, 32000};

AudioFrames failed(AudioFrames f, size_t at, const std::string& what) {
    f.error = what + " at byte " + std::to_string(at);
    return f;
}

// The first frame sets the stream's rate and frame length, and every later frame must match them.
bool same_rate(AudioFrames& f, uint32_t rate, uint32_t samples) {
    if (f.frames.empty()) {
        f.rate = rate;
        f.samples_per_frame = samples;
    }
    return f.rate == rate && f.samples_per_frame == samples;
}

}  // namespace

std::vector<Bytes> split_access_units(const Bytes& s) {
    std::vector<Bytes> units;
    size_t unit_start = 0;
    bool has_slice = false;
    for (const Nal& nal : nal_units(s)) {
        const uint8_t type = s[nal.header] & 0x1F;
        // first_mb_in_slice is ue(v); its value is 0 exactly when its first bit is 1.
        const bool first_slice = is_slice(type) && nal.header + 1 < s.size() && (s[nal.header + 1] & 0x80);
        // Only a unit that already has a slice can be closed, so parameter sets and SEI ahead of
        // the first slice stay with that slice.
        if (has_slice && (opens_unit(type) || first_slice)) {
            units.emplace_back(s.begin() + unit_start, s.begin() + nal.start);
            unit_start = nal.start;
            has_slice = false;
        }
        if (is_slice(type)) has_slice = true;
    }
    // The last unit runs to the end of the stream; a stream with no start codes becomes one unit,
    // and an empty stream gives none.
    if (unit_start < s.size()) units.emplace_back(s.begin() + unit_start, s.end());
    return units;
}

Bytes without_sei(const Bytes& s, bool setsToo) {
    const std::vector<Nal> units = nal_units(s);
    if (units.empty()) return s;
    Bytes kept(s.begin(), s.begin() + units.front().start);
    bool sliceSeen = false;
    for (size_t i = 0; i < units.size(); ++i) {
        const uint8_t type = s[units[i].header] & 0x1F;
        // Each unit runs from its start code to the next one's, so dropping a unit also drops its
        // start code.
        const size_t end = i + 1 < units.size() ? units[i + 1].start : s.size();
        const bool repeatedSet = setsToo && sliceSeen && (type == NAL_SPS || type == NAL_PPS);
        if (type != NAL_SEI && !repeatedSet) kept.insert(kept.end(), s.begin() + units[i].start, s.begin() + end);
        sliceSeen = sliceSeen || is_slice(type);
    }
    return kept;
}

std::vector<uint8_t> nal_headers(const Bytes& s) {
    std::vector<uint8_t> headers;
    for (const Nal& nal : nal_units(s)) headers.push_back(s[nal.header]);
    return headers;
}

AudioFrames adts_frames(const Bytes& s) {
    AudioFrames f;
    size_t p = 0;
    while (p < s.size()) {
        if (s.size() - p < 7 || s[p] != 0xFF || (s[p + 1] & 0xF0) != 0xF0) return failed(f, p, "no ADTS header");
        // The header is 7 bytes when protection_absent is set, else 9 with the CRC; the 13-bit
        // frame length, spread over bytes 3 to 5, counts the header.
        const size_t header = (s[p + 1] & 1) ? 7 : 9;
        const uint32_t rate_index = (s[p + 2] >> 2) & 0xF;
        const size_t length = (size_t(s[p + 3] & 3) << 11) | (size_t(s[p + 4]) << 3) | (s[p + 5] >> 5);
        if (rate_index >= 13) return failed(f, p, "bad sampling-frequency index");
        // The low two bits hold the number of raw data blocks minus one.
        if ((s[p + 6] & 3) != 0) return failed(f, p, "more than one raw data block");
        if (length < header || length > s.size() - p) return failed(f, p, "bad frame length");
        if (!same_rate(f, ADTS_RATES[rate_index], 1024)) return failed(f, p, "sampling rate changes");
        f.frames.emplace_back(s.begin() + p + header, s.begin() + p + length);
        p += length;
    }
    return f;
}

AudioFrames mp3_frames(const Bytes& s) {
    AudioFrames f;
    size_t p = 0;
    if (s.size() >= 10 && s[0] == 'I' && s[1] == 'D' && s[2] == '3') {
        // The ID3v2 size is four 7-bit bytes: 00 00 02 01 gives 2<<7 | 1 = 257, so frames start at
        // 267, or 277 with the footer flag. A size past the end leaves the loop unrun, giving no
        // frames and no error.
        const size_t size = (size_t(s[6] & 0x7F) << 21) | (size_t(s[7] & 0x7F) << 14) |
                            (size_t(s[8] & 0x7F) << 7) | (s[9] & 0x7F);
        p = 10 + size + ((s[5] & 0x10) ? 10 : 0);
    }
    while (p < s.size()) {
        // An ID3v1 tag is recognised only as exactly the last 128 bytes.
        if (s.size() - p == 128 && s[p] == 'T' && s[p + 1] == 'A' && s[p + 2] == 'G') break;
        if (s.size() - p < 4 || s[p] != 0xFF || (s[p + 1] & 0xE0) != 0xE0) return failed(f, p, "no MP3 header");
        const uint32_t version = (s[p + 1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
        const uint32_t layer = (s[p + 1] >> 1) & 3;    // 1: layer III
        const uint32_t bitrate_index = s[p + 2] >> 4;
        const uint32_t rate_index = (s[p + 2] >> 2) & 3;
        if (version == 1 || layer != 1 || rate_index == 3) return failed(f, p, "not a layer III header");
        const bool mpeg1 = version == 3;
        const uint32_t kbps = MP3_BITRATES[mpeg1 ? 0 : 1][bitrate_index];
        if (kbps == 0) return failed(f, p, "free or bad bitrate");
        const uint32_t rate = MP3_RATES[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
        // Example: MPEG-1 at 128 kbit/s and 44100 Hz gives 144000*128/44100 = 417 bytes, or 418
        // with the padding bit; MPEG-2 and 2.5 frames hold half the samples, hence 72000.
        const size_t length = (mpeg1 ? 144000 : 72000) * size_t(kbps) / rate + ((s[p + 2] >> 1) & 1);
        if (length > s.size() - p) return failed(f, p, "frame runs past the end");
        if (!same_rate(f, rate, mpeg1 ? 1152 : 576)) return failed(f, p, "sampling rate changes");
        f.frames.emplace_back(s.begin() + p, s.begin() + p + length);
        p += length;
    }
    return f;
}

std::optional<unsigned> adts_rate_index(uint32_t rate) {
    for (unsigned i = 0; i < 13; ++i)
        if (ADTS_RATES[i] == rate) return i;
    return std::nullopt;
}

// The 13-bit length is raw_size plus the 7 header bytes. For raw_size 361 it is 368, so byte 3
// gets 0 in its low bits, byte 4 gets 0x2E and byte 5 gets 0x1F, which adts_frames reads back as
// 368. The channel configuration's top bit ends byte 2.
Bytes adts_header(size_t raw_size, unsigned mpeg2, unsigned rate_index, unsigned channel_config) {
    const unsigned object_type = 2;  // LC
    const size_t length = raw_size + 7;
    return {
        0xff,
        static_cast<uint8_t>(0xf1 | mpeg2 << 3),  // layer 0, no CRC
        static_cast<uint8_t>(((object_type - 1) << 6) | (rate_index << 2) | (channel_config >> 2)),
        static_cast<uint8_t>(((channel_config & 3) << 6) | (length >> 11)),
        static_cast<uint8_t>(length >> 3),
        static_cast<uint8_t>(((length & 7) << 5) | 0x1f),
        0xfc,
    };
}

}  // namespace testmedia
