#include "writers.h"

#include <cstring>

namespace quorvil {

const uint8_t AAC_ADTS[7] = {0xFF, 0xF9, 0x40, 0x80, 0x00, 0x1F, 0xFC};
const uint8_t NAL_PRE3[3] = {0x00, 0x00, 0x01};
const uint8_t NAL_PRE4[4] = {0x00, 0x00, 0x00, 0x01};

namespace {

constexpr uint8_t NAL_SEI = 0x06;
constexpr uint8_t NAL_AUD = 0x09;
// The frame-length field has 13 bits and counts the 7 header bytes too.
constexpr uint32_t ADTS_MAX_PAYLOAD = 0x1FFF - 7;

// ADTS sampling-frequency indices, in index order.
constexpr uint32_t ADTS_RATES[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
constexpr uint8_t ADTS_DEFAULT_INDEX = 3;  // 48000 Hz

uint8_t adts_rate_index(uint32_t rate) {
    for (uint8_t i = 0; i < sizeof ADTS_RATES / sizeof ADTS_RATES[0]; ++i)
        if (ADTS_RATES[i] == rate) return i;
    return ADTS_DEFAULT_INDEX;
}

// Raw AAC syntax element ids (3 bits each).
constexpr uint32_t AAC_ID_SCE = 0;
constexpr uint32_t AAC_ID_DSE = 4;
constexpr uint32_t AAC_ID_FIL = 6;
constexpr uint32_t AAC_ID_END = 7;

// Fields of up to 8 bits from a byte buffer, most significant bit first.
class BitReader {
public:
    BitReader(const uint8_t* data, uint32_t size) : data_(data), end_(uint64_t(size) * 8) {}
    // False when fewer than `bits` bits remain.
    bool read(unsigned bits, uint32_t& value) {
        if (pos_ > end_ || end_ - pos_ < bits) return false;
        value = 0;
        for (unsigned i = 0; i < bits; ++i, ++pos_) value = value << 1 | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
        return true;
    }
    void skip(uint64_t bits) { pos_ += bits; }
    void align() { pos_ = (pos_ + 7) & ~uint64_t(7); }

private:
    const uint8_t* data_;
    uint64_t end_;
    uint64_t pos_ = 0;
};

bool is_code_end(const uint8_t* buf, uint32_t q) { return buf[q] == 1 && buf[q - 1] == 0 && buf[q - 2] == 0; }

// The first q in [q, last] where 00 00 01 ends (buf[q - 2] must be readable),
// or last + 1. Looks at 32 bytes a step for two zeros in a row: in coded video
// they stand only in start codes and emulation prevention (00 00 03).
uint32_t find_code_end(const uint8_t* buf, uint32_t q, uint32_t last) {
    using Bytes = uint8_t __attribute__((vector_size(16)));
    const auto load = [buf](uint32_t at) {
        Bytes v;
        std::memcpy(&v, buf + at, sizeof v);
        return v;
    };
    constexpr uint32_t STEP = 32;
    for (; last >= STEP - 1 && q <= last - (STEP - 1); q += STEP) {
        const auto pairs = ((load(q - 2) | load(q - 1)) == 0) | ((load(q + 14) | load(q + 15)) == 0);
        uint64_t words[2];
        std::memcpy(words, &pairs, sizeof words);
        if (words[0] | words[1])
            for (uint32_t at = q; at < q + STEP; ++at)
                if (is_code_end(buf, at)) return at;
    }
    for (; q <= last; ++q)
        if (is_code_end(buf, q)) return q;
    return last + 1;
}

}  // namespace

NalHit find_nal(const uint8_t* buf, uint32_t size, uint32_t from) {
    const NalHit none{size, 0, 0};
    // A start code needs its 01 byte at q with two zeros before it (not before
    // `from`) and a header byte after it.
    if (size < 4 || from > size - 4) return none;
    const uint32_t last = size - 2;  // last place for the 01 byte
    const uint32_t q = find_code_end(buf, from + 2, last);
    if (q > last) return none;
    if (q - 2 > from && buf[q - 3] == 0) return {q - 3, 5, buf[q + 1]};
    return {q - 2, 4, buf[q + 1]};
}

bool dumpavc(Sink& out, const uint8_t* frame, uint32_t size) {
    // Write the frame's kept ranges; a removed unit runs from its start code
    // to the next start code (or the end of the frame).
    uint32_t kept_from = 0;
    NalHit nal = find_nal(frame, size, 0);
    while (nal.header != 0) {
        if (nal.header == NAL_SEI || nal.header == NAL_AUD) {
            const NalHit next = find_nal(frame, size, nal.pos + nal.skip);
            if (nal.pos > kept_from && !out.write(frame + kept_from, nal.pos - kept_from)) return false;
            kept_from = next.pos;
            nal = next;
        } else {
            nal = find_nal(frame, size, nal.pos + nal.skip);
        }
    }
    return size == kept_from || out.write(frame + kept_from, size - kept_from);
}

uint8_t aac_channel_config(const uint8_t* frame, uint32_t length, uint8_t previous) {
    BitReader in(frame, length);
    for (;;) {
        uint32_t id = 0, count = 0, extra = 0, aligned = 0;
        if (!in.read(3, id)) return previous;
        if (id == AAC_ID_FIL) {
            if (!in.read(4, count)) return previous;
            if (count == 15) {
                if (!in.read(8, extra)) return previous;
                count += extra - 1;
            }
        } else if (id == AAC_ID_DSE) {
            in.skip(4);  // element_instance_tag
            if (!in.read(1, aligned) || !in.read(8, count)) return previous;
            if (count == 255) {
                if (!in.read(8, extra)) return previous;
                count += extra;
            }
            if (aligned) in.align();
        } else if (id == AAC_ID_END) {
            return previous;
        } else {
            return id == AAC_ID_SCE ? 1 : 2;
        }
        in.skip(uint64_t(8) * count);
    }
}

void adts_header(uint8_t header[7], uint32_t length, uint32_t rate, uint8_t channel_config) {
    std::memcpy(header, AAC_ADTS, 7);
    header[2] |= static_cast<uint8_t>(adts_rate_index(rate) << 2);
    // The 3-bit channel configuration: the low bit of byte 2, the top two of byte 3.
    header[2] = static_cast<uint8_t>((header[2] & 0xFE) | ((channel_config >> 2) & 1));
    header[3] = static_cast<uint8_t>((header[3] & 0x3F) | ((channel_config & 3) << 6));
    const uint32_t frame_length = length + 7;
    uint32_t w = (uint32_t(header[3]) << 24) | (uint32_t(header[4]) << 16) | (uint32_t(header[5]) << 8) | header[6];
    w |= frame_length << 13;
    header[3] = static_cast<uint8_t>(w >> 24);
    header[4] = static_cast<uint8_t>(w >> 16);
    header[5] = static_cast<uint8_t>(w >> 8);
}

bool dumpaac(Sink& out, const uint8_t* frame, uint32_t length, uint32_t rate, AacTrack& track) {
    if (length > ADTS_MAX_PAYLOAD) return true;
    track.channel_config = aac_channel_config(frame, length, track.channel_config);
    uint8_t header[7];
    adts_header(header, length, rate, track.channel_config);
    return out.write(header, sizeof header) && (length == 0 || out.write(frame, length));
}

bool dumpmp3(Sink& out, const uint8_t* frame, uint32_t length) {
    return length == 0 || out.write(frame, length);
}

}  // namespace quorvil
