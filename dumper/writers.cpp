/*
 * Turns single frames from PMP packets into raw stream bytes. dumpavc copies a video frame but
 * cuts out its SEI and delimiter units, which it finds with find_nal. dumpmp3 passes MP3 frames
 * through unchanged. dumpaac puts an ADTS header built by adts_header in front of each AAC frame,
 * and AacTrack carries the channel configuration between frames, so a frame whose elements decide
 * nothing keeps the last one. Each writer returns false only when a Sink write fails.
 */
#include "writers.h"

#include <cstring>
#include <optional>

#include "adts_rates.h"
#include "bit_reader.h"
#include "start_code.h"

namespace quorvil {

const uint8_t AAC_ADTS[7] = {0xFF, 0xF9, 0x40, 0x80, 0x00, 0x1F, 0xFC};
const uint8_t NAL_PRE3[3] = {0x00, 0x00, 0x01};
const uint8_t NAL_PRE4[4] = {0x00, 0x00, 0x00, 0x01};

namespace {

constexpr unsigned ADTS_DEFAULT_INDEX = 3;  // 48000 Hz

// Raw AAC syntax element ids (3 bits each).
constexpr uint32_t AAC_ID_SCE = 0;
constexpr uint32_t AAC_ID_DSE = 4;
constexpr uint32_t AAC_ID_FIL = 6;
constexpr uint32_t AAC_ID_END = 7;

}  // namespace

NalHit find_nal(const uint8_t* buf, uint32_t size, uint32_t from) {
    const NalHit none{size, 0, 0};
    // A start code needs a header byte after it (so it ends before the last
    // byte), and a four-byte one its first zero at or after `from`.
    if (size < 4 || from > size - 4) return none;
    const uint8_t* const end = buf + size - 1;
    const uint8_t* const code = bytes::find_start_code(buf + from, end);
    if (code == end) return none;
    const uint32_t pos = static_cast<uint32_t>(code - buf);
    // The hit is a three-byte code with its header byte at pos + 3. A zero just before it, still
    // at or after from, widens it to a four-byte code: a code at 1 with buf[0] == 0 and from 0
    // gives {0, 5, buf[4]}.
    if (pos > from && buf[pos - 1] == 0) return {pos - 1, 5, buf[pos + 3]};
    return {pos, 4, buf[pos + 3]};
}

bool dumpavc(Sink& out, const uint8_t* frame, uint32_t size) {
    // Write the frame's kept ranges; a removed unit runs from its start code
    // to the next start code (or the end of the frame).
    uint32_t kept_from = 0;
    NalHit nal = find_nal(frame, size, 0);
    while (nal.header != 0) {
        if (nal.header == bytes::NAL_SEI || nal.header == bytes::NAL_AUD) {
            const NalHit next = find_nal(frame, size, nal.pos + nal.skip);
            // Bytes since the last kept point go out before the removed unit. kept_from then jumps
            // past the whole unit to the next start code, or to size when none follows, so the
            // final write becomes empty and is skipped.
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
    bytes::BitReader in(frame, length);
    for (;;) {
        const std::optional<uint32_t> id = in.bits(3);
        if (!id) return previous;
        uint32_t count = 0;
        if (*id == AAC_ID_FIL) {
            const std::optional<uint32_t> short_count = in.bits(4);
            if (!short_count) return previous;
            count = *short_count;
            // A count of 15 escapes to 15 + extra - 1 bytes; extra 10 gives 24.
            if (count == 15) {
                const std::optional<uint32_t> extra = in.bits(8);
                if (!extra) return previous;
                count += *extra - 1;
            }
        } else if (*id == AAC_ID_DSE) {
            in.skip(4);  // element_instance_tag
            const std::optional<unsigned> aligned = in.bit();
            const std::optional<uint32_t> short_count = aligned ? in.bits(8) : std::nullopt;
            if (!short_count) return previous;
            count = *short_count;
            // A count of 255 escapes to 255 + extra bytes.
            if (count == 255) {
                const std::optional<uint32_t> extra = in.bits(8);
                if (!extra) return previous;
                count += *extra;
            }
            // *aligned is read only after short_count exists, which needs the align bit to have
            // been read.
            if (*aligned) in.align();
        } else if (*id == AAC_ID_END) {
            return previous;
        } else {
            // Any element but end, fill or data decides: a single channel element gives 1, every
            // other id gives 2.
            return *id == AAC_ID_SCE ? 1 : 2;
        }
        // The payload is passed over in whole bytes, so the reader sits on the next element id.
        in.skip(uint64_t(8) * count);
    }
}

void adts_header(uint8_t header[7], uint32_t length, uint32_t rate, uint8_t channel_config) {
    std::memcpy(header, AAC_ADTS, 7);
    // The rate's index goes into bits 5..2 of byte 2; a rate with no index falls back to
    // ADTS_DEFAULT_INDEX.
    header[2] |= static_cast<uint8_t>(bytes::adts_rate_index(rate).value_or(ADTS_DEFAULT_INDEX) << 2);
    // The 3-bit channel configuration: the low bit of byte 2, the top two of byte 3.
    header[2] = static_cast<uint8_t>((header[2] & 0xFE) | ((channel_config >> 2) & 1));
    header[3] = static_cast<uint8_t>((header[3] & 0x3F) | ((channel_config & 3) << 6));
    const uint32_t frame_length = length + 7;
    // The 13-bit length fills bits 25..13 of bytes 3–6 read as one big-endian word, so byte 6 is
    // not written back. For length 100, frame_length 107 puts 107 >> 5 = 3 into byte 4 and 107 & 7
    // = 3 into byte 5's top three bits. Longer lengths would spill upward, which is why dumpaac
    // checks first.
    uint32_t w = (uint32_t(header[3]) << 24) | (uint32_t(header[4]) << 16) | (uint32_t(header[5]) << 8) | header[6];
    w |= frame_length << 13;
    header[3] = static_cast<uint8_t>(w >> 24);
    header[4] = static_cast<uint8_t>(w >> 16);
    header[5] = static_cast<uint8_t>(w >> 8);
}

bool dumpaac(Sink& out, const uint8_t* frame, uint32_t length, uint32_t rate, AacTrack& track) {
    // A frame too long for the header leaves track.channel_config unchanged.
    if (!aac_frame_written(length)) return true;
    track.channel_config = aac_channel_config(frame, length, track.channel_config);
    uint8_t header[7];
    adts_header(header, length, rate, track.channel_config);
    // A zero-length frame still gets its 7-byte header.
    return out.write(header, sizeof header) && (length == 0 || out.write(frame, length));
}

bool dumpmp3(Sink& out, const uint8_t* frame, uint32_t length) {
    // An empty MP3 frame writes nothing and still counts as success.
    return !mp3_frame_written(length) || out.write(frame, length);
}

}  // namespace quorvil
