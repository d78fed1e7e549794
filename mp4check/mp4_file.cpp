/*
 * Reads an MP4's box tree into plain descriptions of its tracks. read_mp4 walks the top-level
 * boxes, noting each mdat's payload range and the first moov, then reads mvhd's timescale and
 * hands each trak to read_track, which takes hdlr, mdhd, the edit list and the sample tables.
 * Tables are recorded only as positions and counts through table_of; of the sample description,
 * only the first entry is copied into memory and searched for avcC or esds. The first H.264 track
 * becomes the video and at most MAX_AUDIO_TRACKS sound tracks are kept. What does not parse leaves
 * its fields at their defaults instead of failing the file.
 */
#include "mp4_file.h"

#include <algorithm>

namespace mp4check {

namespace {

// Sample descriptions are read whole up to this size.
constexpr size_t MAX_DESCRIPTION = 256 * 1024;
// A visual sample entry's fields before its boxes; an audio one's (version 0).
constexpr uint64_t VISUAL_ENTRY_FIELDS = 8 + 70;
constexpr uint64_t AUDIO_ENTRY_FIELDS = 8 + 20;

// A cursor over bytes in memory: the helpers below move data forward and take the same amount from
// size, so size is what remains.
struct Bytes {
    const uint8_t* data;
    uint64_t size;
};

// A table whose entries start `header` bytes into the box with the count at
// `count_at`.
Table table_of(ByteWindow& file, const Box& box, uint64_t count_at, uint64_t header, uint32_t entry_size) {
    Table t;
    // A box too small for its header gives an absent table.
    if (box.payload_size() < header) return t;
    const std::span<const uint8_t> head = file.view(box.payload + count_at, 4);
    if (head.size() < 4) return t;
    t.present = true;
    t.count = be32(head.data());
    t.offset = box.payload + header;
    t.entry_size = entry_size;
    // Claims beyond the box are cut off: an stco payload of 8 + 40 bytes with 4-byte entries holds
    // 10, so a count of 12 gives available 10.
    t.available = std::min<uint64_t>(t.count, (box.payload_size() - header) / entry_size);
    return t;
}

// The length field of an MPEG-4 descriptor; false when it runs out.
bool descriptor_length(Bytes& in, uint64_t& length) {
    length = 0;
    for (int i = 0; i < 4; ++i) {
        if (in.size == 0) return false;
        const uint8_t b = *in.data++;
        --in.size;
        // Seven bits per byte, the high bit saying another follows: 0x81 0x10 gives 1 << 7 | 0x10
        // = 144. The length must also fit in what remains.
        length = length << 7 | (b & 0x7F);
        if (!(b & 0x80)) return length <= in.size;
    }
    // A fourth byte that still asks for another ends the field unread.
    return false;
}

// The descriptor of `tag` at the start of `in`: its body.
bool descriptor(Bytes& in, uint8_t tag, Bytes& body) {
    // The tag must match, or nothing is consumed.
    if (in.size == 0 || in.data[0] != tag) return false;
    ++in.data;
    --in.size;
    uint64_t length;
    if (!descriptor_length(in, length)) return false;
    body = {in.data, length};
    in.data += length;
    in.size -= length;
    return true;
}

bool skip(Bytes& in, uint64_t n) {
    if (n > in.size) return false;
    in.data += n;
    in.size -= n;
    return true;
}

// esds: ES_Descriptor, DecoderConfigDescriptor, DecoderSpecificInfo.
void read_esds(Bytes in, AudioConfig& audio) {
    Bytes es, config;
    // The first 4 bytes are esds's version and flags; the ES_Descriptor needs its 2-byte ES_ID and
    // flags byte.
    if (!skip(in, 4) || !descriptor(in, 0x03, es) || es.size < 3) return;
    const uint8_t flags = es.data[2];
    skip(es, 3);  // ES_ID, flags
    if ((flags & 0x80) && !skip(es, 2)) return;                        // dependsOn_ES_ID
    // The URL is a length byte followed by that many bytes.
    if ((flags & 0x40) && (es.size == 0 || !skip(es, 1 + es.data[0]))) return;  // URL
    if ((flags & 0x20) && !skip(es, 2)) return;                        // OCR_ES_ID
    // The DecoderConfigDescriptor's 13 fixed bytes: object type 1, stream type 1, buffer size 3,
    // two bit rates 4 each.
    if (!descriptor(es, 0x04, config) || config.size < 13) return;
    // Set once the config is read, even if no DecoderSpecificInfo follows.
    audio.has_esds = true;
    audio.object_type = config.data[0];
    skip(config, 13);  // type, stream type, buffer size, bit rates
    Bytes specific;
    if (descriptor(config, 0x05, specific)) audio.decoder_specific.assign(specific.data, specific.data + specific.size);
}

// avcC: its NAL length size and parameter sets.
void read_avcc(Bytes in, AvcConfig& avc) {
    // Byte 4 carries the length size minus one in its low two bits, byte 5 the SPS count in its
    // low five.
    if (in.size < 6) return;
    const uint8_t length_size = (in.data[4] & 3) + 1;
    unsigned sps = in.data[5] & 0x1F;
    skip(in, 6);
    std::vector<std::vector<uint8_t>> sets;
    // First pass reads the SPS; between the passes a byte gives the PPS count for the second.
    for (int kind = 0; kind < 2; ++kind) {
        for (unsigned i = 0; i < sps; ++i) {
            // A set cut short returns with avc untouched, so read_description may still try a
            // later avcC.
            if (in.size < 2) return;
            const uint16_t size = be16(in.data);
            skip(in, 2);
            if (size > in.size) return;
            sets.emplace_back(in.data, in.data + size);
            skip(in, size);
        }
        if (kind == 0) {
            if (in.size < 1) return;
            sps = in.data[0];  // the count of PPS
            skip(in, 1);
        }
    }
    // Only length sizes 1, 2 and 4 are taken; otherwise length_size stays 0 and is_h264() is
    // false.
    if (length_size == 3) return;
    avc.length_size = length_size;
    avc.parameter_sets = std::move(sets);
}

// The boxes inside a sample entry's bytes, from `at`.
template <typename Each>
void entry_boxes(Bytes entry, uint64_t at, Each&& each) {
    while (at + 8 <= entry.size) {
        const uint64_t size = be32(entry.data + at);
        const uint32_t type = be32(entry.data + at + 4);
        // Sizes 0 and 1 (to end, 64-bit) fall under the < 8 test and end the walk, as does a box
        // running past the entry.
        if (size < 8 || size > entry.size - at) return;
        each(type, Bytes{entry.data + at + 8, size - 8});
        at += size;
    }
}

void read_description(ByteWindow& file, const Box& stsd, Track& track) {
    if (stsd.payload_size() < 16) return;
    // Copied piece by piece, since a window may give less than asked; an empty view ends the copy
    // with got short.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(stsd.payload_size(), MAX_DESCRIPTION)));
    size_t got = 0;
    while (got < bytes.size()) {
        const std::span<const uint8_t> part = file.view(stsd.payload + got, bytes.size() - got);
        if (part.empty()) break;
        std::copy(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(got));
        got += part.size();
    }
    // Version and flags, the entry count, then the first entry.
    if (got < 16) return;
    // Version and flags take bytes 0-3, the entry count 4-7; the first entry's size opens at 8 and
    // must cover its 8-byte header and 8 reserved and reference bytes.
    const uint64_t size = be32(&bytes[8]);
    if (size < 16 || size > got - 8) return;
    const Bytes entry{&bytes[8], size};
    track.entry_type = be32(entry.data + 4);
    if (track.entry_type == fourcc("avc1") || track.entry_type == fourcc("avc3")) {
        // Boxes start after the entry's 8-byte header and VISUAL_ENTRY_FIELDS, 86 bytes in; only
        // the first avcC that parses is kept.
        entry_boxes(entry, VISUAL_ENTRY_FIELDS + 8, [&](uint32_t type, Bytes body) {
            if (type == fourcc("avcC") && track.avc.length_size == 0) read_avcc(body, track.avc);
        });
    } else if (track.entry_type == fourcc("mp4a")) {
        if (entry.size < AUDIO_ENTRY_FIELDS + 8) return;
        // The version lies after the header and 8 reserved and reference bytes, at 16; channels at
        // 24.
        const uint16_t version = be16(entry.data + 16);
        track.audio.channels = be16(entry.data + 24);
        // The rate is 16.16 fixed point: 0xAC440000 >> 16 is 44100.
        track.audio.sample_rate = be32(entry.data + 32) >> 16;
        // QuickTime sound descriptions 1 and 2 have more fields.
        const uint64_t fields = AUDIO_ENTRY_FIELDS + 8 + (version == 1 ? 16 : version == 2 ? 36 : 0);
        entry_boxes(entry, fields, [&](uint32_t type, Bytes body) {
            if (type == fourcc("esds") && !track.audio.has_esds) read_esds(body, track.audio);
        });
    }
}

// The length of the edits that show media, in the movie's timescale.
std::optional<uint64_t> read_edits(ByteWindow& file, const Box& elst) {
    // Version 1 entries hold a 64-bit duration and media time plus 4 rate bytes, 20 in all;
    // version 0 entries 12.
    const std::span<const uint8_t> head = file.view(elst.payload, 1);
    if (head.empty()) return std::nullopt;
    const bool wide = head[0] == 1;
    const Table t = table_of(file, elst, 4, 8, wide ? 20 : 12);
    // A list cut short gives no length rather than a partial sum.
    if (!t.present || t.available < t.count) return std::nullopt;
    uint64_t total = 0;
    for (uint64_t i = 0; i < t.available; ++i) {
        const std::span<const uint8_t> e = file.view(t.offset + i * t.entry_size, t.entry_size);
        if (e.size() < t.entry_size) return std::nullopt;
        const uint64_t duration = wide ? be64(e.data()) : be32(e.data());
        const int64_t media_time = wide ? static_cast<int64_t>(be64(e.data() + 8)) : static_cast<int32_t>(be32(e.data() + 4));
        // A negative media time marks an empty edit, which shows no media: edits (1000, -1) and
        // (5000, 0) give 5000.
        if (media_time >= 0) total += duration;
    }
    return total;
}

void read_tables(ByteWindow& file, const Box& stbl, Track& track) {
    BoxWalk walk(file, stbl);
    while (const std::optional<Box> box = walk.next()) {
        switch (box->type) {
        case fourcc("stsd"): read_description(file, *box, track); break;
        // These full boxes keep the count after version and flags, at 4, and entries from 8: stts
        // and ctts 8 bytes each, stsc 12, stco 4, co64 8.
        case fourcc("stts"): track.times = table_of(file, *box, 4, 8, 8); break;
        case fourcc("ctts"): track.composition = table_of(file, *box, 4, 8, 8); break;
        case fourcc("stsc"): track.chunks = table_of(file, *box, 4, 8, 12); break;
        case fourcc("stco"): track.chunk_offsets = table_of(file, *box, 4, 8, 4); break;
        case fourcc("co64"): track.chunk_offsets = table_of(file, *box, 4, 8, 8); break;
        case fourcc("stss"): track.sync = table_of(file, *box, 4, 8, 4); break;
        case fourcc("stsz"): {
            // stsz has sample_size at 4, so its count sits at 8 and entries start at 12.
            track.sizes = table_of(file, *box, 8, 12, 4);
            const std::span<const uint8_t> head = file.view(box->payload + 4, 4);
            if (track.sizes.present && head.size() == 4) {
                track.constant_size = be32(head.data());
                track.sample_count = track.sizes.count;
                // With one size for all samples no entry is read, so no per-sample entry is
                // offered.
                if (track.constant_size != 0) track.sizes.available = 0;
            }
            break;
        }
        default: break;
        }
    }
}

// Only a missing mdia drops the track; anything else missing leaves fields at their defaults.
std::optional<Track> read_track(ByteWindow& file, const Box& trak) {
    Track track;
    const std::optional<Box> mdia = find_child(file, trak, fourcc("mdia"));
    if (!mdia) return std::nullopt;
    if (const std::optional<Box> hdlr = find_child(file, *mdia, fourcc("hdlr"))) {
        // The handler type follows version and flags and 4 pre_defined bytes.
        const std::span<const uint8_t> h = file.view(hdlr->payload + 8, 4);
        if (h.size() == 4 && hdlr->payload_size() >= 12) track.handler = be32(h.data());
    }
    if (const std::optional<Box> mdhd = find_child(file, *mdia, fourcc("mdhd"))) {
        const std::span<const uint8_t> m = file.view(mdhd->payload, 32);
        // Version 1 has 64-bit creation and modification times, moving timescale from 12 to 20 and
        // the duration from 16 to 24, and widening the duration.
        const bool wide = !m.empty() && m[0] == 1;
        if (m.size() >= (wide ? 32u : 20u) && mdhd->payload_size() >= (wide ? 32u : 20u)) {
            track.timescale = be32(m.data() + (wide ? 20 : 12));
            track.media_duration = wide ? be64(m.data() + 24) : be32(m.data() + 16);
        }
    }
    if (const std::optional<Box> edts = find_child(file, trak, fourcc("edts")))
        if (const std::optional<Box> elst = find_child(file, *edts, fourcc("elst")))
            track.edited_duration = read_edits(file, *elst);
    const std::optional<Box> minf = find_child(file, *mdia, fourcc("minf"));
    const std::optional<Box> stbl = minf ? find_child(file, *minf, fourcc("stbl")) : std::nullopt;
    if (stbl) read_tables(file, *stbl, track);
    return track;
}

void add_media_data(Mp4File& mp4, const Box& mdat) {
    // An mdat starting where the last range ends extends it, its own 8-byte header included.
    if (!mp4.media_data.empty() && mp4.media_data.back().second == mdat.start) {
        mp4.media_data.back().second = mdat.end;
        return;
    }
    // Ranges begin at the payload, so box headers of separate mdats lie outside; past
    // MAX_MEDIA_RANGES further mdats are dropped and samples there fail in_media_data.
    if (mp4.media_data.size() < MAX_MEDIA_RANGES) mp4.media_data.emplace_back(mdat.payload, mdat.end);
}

}  // namespace

bool Track::is_h264() const { return handler == fourcc("vide") && avc.length_size != 0; }
bool Track::is_audio() const { return handler == fourcc("soun"); }

bool Mp4File::in_media_data(uint64_t offset, uint64_t size) const {
    // The ranges follow each other in the file: the last one starting at or before offset.
    auto after = std::upper_bound(media_data.begin(), media_data.end(), offset,
                                  [](uint64_t at, const auto& range) { return at < range.first; });
    // No range starts at or before offset.
    if (after == media_data.begin()) return false;
    const auto& [from, to] = *(after - 1);
    // Written as a subtraction so offset + size cannot overflow: range [100, 200) takes offset 150
    // with size 50, not 51.
    return offset <= to && size <= to - offset;
}

Mp4File read_mp4(ByteWindow& file) {
    Mp4File mp4;
    std::optional<Box> moov;
    BoxWalk top(file, 0, file.file_size());
    while (const std::optional<Box> box = top.next()) {
        if (box->type == fourcc("mdat")) add_media_data(mp4, *box);
        // Only the first moov is read.
        if (box->type == fourcc("moov") && !moov) moov = box;
    }
    // An mdat cut short holds what is left of it.
    const std::span<const uint8_t> rest = file.view(top.position(), 8);
    if (rest.size() == 8 && be32(rest.data() + 4) == fourcc("mdat") && be32(rest.data()) > 8)
        add_media_data(mp4, Box{fourcc("mdat"), top.position(), top.position() + 8, file.file_size()});
    if (!moov) return mp4;
    if (const std::optional<Box> mvhd = find_child(file, *moov, fourcc("mvhd"))) {
        const std::span<const uint8_t> m = file.view(mvhd->payload, 24);
        const bool wide = !m.empty() && m[0] == 1;
        // mvhd's timescale lies at 12, or at 20 after version 1's 64-bit times.
        if (m.size() >= (wide ? 24u : 16u)) mp4.movie_timescale = be32(m.data() + (wide ? 20 : 12));
    }
    BoxWalk traks(file, *moov);
    while (const std::optional<Box> box = traks.next()) {
        if (box->type != fourcc("trak")) continue;
        std::optional<Track> track = read_track(file, *box);
        if (!track) continue;
        // A second H.264 track is neither kept as video nor, having a vide handler, as audio.
        if (track->is_h264() && !mp4.video)
            mp4.video = std::move(track);
        else if (track->is_audio() && mp4.audio.size() < MAX_AUDIO_TRACKS)
            mp4.audio.push_back(std::move(*track));
    }
    return mp4;
}

}  // namespace mp4check
