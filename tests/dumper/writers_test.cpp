// The stream writers against hand-made frames and a plain reference filter.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "memory_sink.h"
#include "writers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the pieces in order into one buffer.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Runs dumpavc into a memory sink, expects it to succeed and returns the bytes written.
Bytes avc(const Bytes& frame) {
    MemorySink sink;
    EXPECT_TRUE(quorvil::dumpavc(sink, frame.data(), static_cast<uint32_t>(frame.size())));
    return sink.bytes;
}

// --- Reference: the filter step by step, copying and moving in a working buffer.

quorvil::NalHit ref_find_nal(const uint8_t* buf, uint32_t size, uint32_t from) {
    // Scans while at least four bytes remain from p, so a three-byte start code is only taken with
    // a header byte after it and buf[p + 3] is always in range.
    for (uint32_t p = from; p < size && size - p > 3; ++p) {
        // The three-byte form is tested first; skip 4 covers the start code and its header byte,
        // so pos + skip is where the unit's payload begins.
        if (buf[p] == 0 && buf[p + 1] == 0 && buf[p + 2] == 1) return {p, 4, buf[p + 3]};
        // Reached only when buf[p + 2] is 0, so a four-byte code is reported at its first zero
        // with skip 5; a longer run of zeros matches one byte later, leaving the extra zero before
        // pos.
        if (buf[p] == 0 && buf[p + 1] == 0 && buf[p + 2] == 0 && buf[p + 3] == 1) {
            // With exactly four bytes left the four-byte code has no header byte; the search stops
            // there, so 65 00 00 00 01 yields pos 5.
            if (size - p == 4) break;
            return {p, 5, buf[p + 4]};
        }
    }
    // No start code: pos is size and skip and header are 0, the same header value a real unit with
    // header byte 0 gives.
    return {size, 0, 0};
}

// Filters a copy in place, removing each unit with header byte 0x06 or 0x09 together with its
// start code, up to the next start code or the frame's end.
Bytes ref_dumpavc(const Bytes& frame) {
    Bytes work = frame;
    uint32_t size = static_cast<uint32_t>(work.size());
    quorvil::NalHit nal = ref_find_nal(work.data(), size, 0);
    // Header 0 stops the filter both when no start code is left and when a unit's header byte
    // really is 0, so every byte after such a unit is kept.
    while (nal.header != 0) {
        // Only these exact bytes are removed; 0x26 or 0x46, which set nal_ref_idc bits, stay.
        if (nal.header == 0x06 || nal.header == 0x09) {
            const quorvil::NalHit next = ref_find_nal(work.data(), size, nal.pos + nal.skip);
            // Pulls everything from the next start code down over the removed unit; with no next
            // start code next.pos is size, nothing moves and the tail is dropped.
            std::memmove(work.data() + nal.pos, work.data() + next.pos, size - next.pos);
            size -= next.pos - nal.pos;
            // The next unit now starts at nal.pos, so the position stays and only its skip and
            // header are taken, which removes a run of units one after another: sc3 06 AA sc3 06
            // BB sc3 65 CC loses five bytes twice and leaves sc3 65 CC.
            nal.skip = next.skip;
            nal.header = next.header;
        } else {
            // A kept unit: search again from just past its header byte.
            nal = ref_find_nal(work.data(), size, nal.pos + nal.skip);
        }
    }
    // Cuts the copy to the bytes left after the removals.
    work.resize(size);
    return work;
}

// --- find_nal

struct FindCase {
    const char* name;
    Bytes buf;
    // Index where the search starts; pos, skip and header are the hit expected, with pos equal to
    // the buffer size and the other two 0 when there is none.
    uint32_t from;
    uint32_t pos, skip;
    uint8_t header;
};

TEST(FindNal, Cases) {
    // From 1 inside 00 00 00 01 65, the search sees 00 00 01 at index 1 and reports a three-byte
    // code there rather than the four-byte one.
    const FindCase cases[] = {
        {"three-byte", {0x00, 0x00, 0x01, 0x65, 0xAA}, 0, 0, 4, 0x65},
        {"four-byte at its first zero", {0x00, 0x00, 0x00, 0x01, 0x65}, 0, 0, 5, 0x65},
        {"extra zero in front stays out", {0x00, 0x00, 0x00, 0x00, 0x01, 0x65}, 0, 1, 5, 0x65},
        {"bytes before the start code", {0x11, 0x22, 0x00, 0x00, 0x01, 0x09}, 0, 2, 4, 0x09},
        {"three-byte plus one last byte", {0x00, 0x00, 0x01, 0x67}, 0, 0, 4, 0x67},
        {"four-byte in the last four bytes", {0x65, 0x00, 0x00, 0x00, 0x01}, 0, 5, 0, 0},
        {"only a four-byte start code", {0x00, 0x00, 0x00, 0x01}, 0, 4, 0, 0},
        {"three-byte in the last three bytes", {0x65, 0x00, 0x00, 0x01}, 0, 4, 0, 0},
        {"header byte 0 is reported", {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x65}, 0, 0, 4, 0x00},
        {"search starts at from", {0x00, 0x00, 0x01, 0x06, 0x00, 0x00, 0x01, 0x65}, 4, 4, 4, 0x65},
        {"from inside a four-byte start code", {0x00, 0x00, 0x00, 0x01, 0x65}, 1, 1, 4, 0x65},
        {"zero before from is not taken", {0x00, 0x00, 0x00, 0x01, 0x65, 0x00}, 1, 1, 4, 0x65},
        {"from near the end", {0x00, 0x00, 0x01, 0x65, 0x00, 0x00, 0x01}, 2, 7, 0, 0},
        {"from at the end", {0x00, 0x00, 0x01, 0x65}, 4, 4, 0, 0},
        {"no start code", {0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x01}, 0, 7, 0, 0},
        {"empty", {}, 0, 0, 0, 0},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const quorvil::NalHit hit = quorvil::find_nal(c.buf.data(), static_cast<uint32_t>(c.buf.size()), c.from);
        EXPECT_EQ(hit.pos, c.pos);
        EXPECT_EQ(hit.skip, c.skip);
        EXPECT_EQ(hit.header, c.header);
    }
}

// --- dumpavc

struct AvcCase {
    const char* name;
    Bytes in;
    Bytes out;
};

// Each case goes through both dumpavc and the reference filter, so both are held to the same
// expected bytes.
TEST(DumpAvc, Cases) {
    const Bytes sc3 = {0x00, 0x00, 0x01};
    const Bytes sc4 = {0x00, 0x00, 0x00, 0x01};
    const AvcCase cases[] = {
        {"delimiter with four-byte start code",
         cat({sc4, {0x09, 0xF0}, sc4, {0x67, 0x42}}), cat({sc4, {0x67, 0x42}})},
        {"run of SEI units",
         cat({sc3, {0x06, 0xAA}, sc3, {0x06, 0xBB}, sc3, {0x65, 0xCC}}), cat({sc3, {0x65, 0xCC}})},
        {"delimiter and SEI run before and a SEI after the slice",
         cat({sc4, {0x09, 0x10}, sc3, {0x06, 0x05, 0x01}, sc4, {0x06, 0x07}, sc3, {0x65, 0x88, 0x84}, sc3, {0x06, 0x99}}),
         cat({sc3, {0x65, 0x88, 0x84}})},
        {"SEI between kept units", cat({sc4, {0x67, 1}, sc3, {0x06, 2}, sc3, {0x68, 3}, sc3, {0x06, 4}, sc3, {0x65, 5}}),
         cat({sc4, {0x67, 1}, sc3, {0x68, 3}, sc3, {0x65, 5}})},
        {"header bytes with nal_ref_idc bits stay",
         cat({sc3, {0x26, 0x11}, sc3, {0x29, 0x12}, sc3, {0x46, 0x13}, sc3, {0x65, 0x22}}),
         cat({sc3, {0x26, 0x11}, sc3, {0x29, 0x12}, sc3, {0x46, 0x13}, sc3, {0x65, 0x22}})},
        {"header byte 0 ends the filtering",
         cat({sc3, {0x06, 0xAA}, sc3, {0x00}, sc3, {0x06, 0xBB}, sc4, {0x09, 0xCC}}),
         cat({sc3, {0x00}, sc3, {0x06, 0xBB}, sc4, {0x09, 0xCC}})},
        {"bytes before the first start code stay",
         cat({{0x11, 0x22}, sc3, {0x06, 0x33}, sc3, {0x65, 0x44}}), cat({{0x11, 0x22}, sc3, {0x65, 0x44}})},
        {"extra zero before a removed unit stays with the slice",
         cat({sc3, {0x65, 0xAA, 0x00}, sc4, {0x06, 0xBB}, sc3, {0x65, 0xCC}}),
         cat({sc3, {0x65, 0xAA, 0x00}, sc3, {0x65, 0xCC}})},
        {"extra zero after a removed unit goes with it",
         cat({sc3, {0x06, 0xAA, 0x00}, sc4, {0x65, 0xBB}}), cat({sc4, {0x65, 0xBB}})},
        {"single SEI", cat({sc3, {0x06, 0x05, 0x10, 0xAA, 0xBB}}), {}},
        {"single delimiter, four-byte", cat({sc4, {0x09, 0xF0}}), {}},
        {"removed unit last: frame ends before its start code",
         cat({sc3, {0x65, 0xAA}, sc4, {0x09, 0xF0}}), cat({sc3, {0x65, 0xAA}})},
        {"four-byte start code in the last four bytes is data",
         cat({sc3, {0x65, 0xAA}, sc4}), cat({sc3, {0x65, 0xAA}, sc4})},
        {"SEI running into a four-byte start code at the end", cat({sc3, {0x06, 0xAA}, sc4}), {}},
        {"SEI running into a three-byte start code at the end", cat({sc3, {0x06, 0xAA}, sc3}), {}},
        {"three-byte start code and one last byte", cat({sc3, {0x06, 0xAA}, sc3, {0x65}}), cat({sc3, {0x65}})},
        {"three-byte start code and a last SEI byte", cat({sc3, {0x65, 0xAA}, sc3, {0x06}}), cat({sc3, {0x65, 0xAA}})},
        {"no start code", {0x11, 0x00, 0x00, 0x02, 0x01}, {0x11, 0x00, 0x00, 0x02, 0x01}},
        {"empty frame", {}, {}},
    };
    for (const AvcCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(avc(c.in), c.out);
        EXPECT_EQ(ref_dumpavc(c.in), c.out);
    }
}

// Frames built from start codes, zeros, NAL header bytes and a little payload.
Bytes random_frame(std::mt19937& rng) {
    // Loose zeros next to start codes make longer zero runs, and 0x01 after zeros can complete a
    // start code; 0x06 and 0x09 are removed header bytes, 0x26 and 0x65 kept ones.
    static const Bytes pieces[] = {
        {0x00, 0x00, 0x01}, {0x00, 0x00, 0x00, 0x01}, {0x00}, {0x00, 0x00},
        {0x06}, {0x09}, {0x26}, {0x00}, {0x65}, {0x01}, {0xAB},
    };
    // From 0 to 24 pieces, so empty frames are drawn too.
    std::uniform_int_distribution<size_t> count(0, 24);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    Bytes frame;
    for (size_t n = count(rng); n > 0; --n) {
        const Bytes& p = pieces[pick(rng)];
        frame.insert(frame.end(), p.begin(), p.end());
    }
    return frame;
}

TEST(DumpAvc, MatchesReferenceOnRandomFrames) {
    // A fixed seed draws the same frames on every run, so the frame index in a failure message
    // finds the failing frame again.
    std::mt19937 rng(20240611);
    for (int i = 0; i < 50000; ++i) {
        const Bytes frame = random_frame(rng);
        const uint32_t size = static_cast<uint32_t>(frame.size());
        const Bytes got = avc(frame);
        const Bytes want = ref_dumpavc(frame);
        ASSERT_EQ(got, want) << "frame " << i << " of " << size << " bytes";
        // find_nal is also compared from every start position, up to and including the frame's
        // size.
        for (uint32_t from = 0; from <= size; ++from) {
            const quorvil::NalHit a = quorvil::find_nal(frame.data(), size, from);
            const quorvil::NalHit b = ref_find_nal(frame.data(), size, from);
            ASSERT_TRUE(a.pos == b.pos && a.skip == b.skip && a.header == b.header)
                << "frame " << i << " from " << from;
        }
    }
}

// A sink that fails its writes must make dumpavc return false; the frame holds a kept slice and a
// SEI.
TEST(DumpAvc, ReportsAFailedWrite) {
    MemorySink sink;
    sink.fail = true;
    const Bytes frame = {0x00, 0x00, 0x01, 0x65, 0xAA, 0x00, 0x00, 0x01, 0x06, 0xBB};
    EXPECT_FALSE(quorvil::dumpavc(sink, frame.data(), static_cast<uint32_t>(frame.size())));
}

// --- dumpaac and adts_header

struct AdtsCase {
    // Length of the raw frame without header; header is the seven bytes adts_header is expected to
    // write.
    uint32_t length;
    uint32_t rate;
    Bytes header;
};

// The length field holds length + 7 in 13 bits: 100 gives 107, so byte 4 is 107 >> 3 = 0x0D and
// byte 5 is (107 & 7) << 5 | 0x1F = 0x7F; 8184 gives 8191, the largest value that fits. A rate
// outside the table, such as 44000 or 0, gets the same third byte as 48000.
TEST(DumpAac, HeaderBytes) {
    const AdtsCase cases[] = {
        {0, 44100, {0xFF, 0xF9, 0x50, 0x80, 0x00, 0xFF, 0xFC}},
        {100, 44100, {0xFF, 0xF9, 0x50, 0x80, 0x0D, 0x7F, 0xFC}},
        {8184, 44100, {0xFF, 0xF9, 0x50, 0x83, 0xFF, 0xFF, 0xFC}},
        {0, 48000, {0xFF, 0xF9, 0x4C, 0x80, 0x00, 0xFF, 0xFC}},
        {100, 48000, {0xFF, 0xF9, 0x4C, 0x80, 0x0D, 0x7F, 0xFC}},
        {8184, 48000, {0xFF, 0xF9, 0x4C, 0x83, 0xFF, 0xFF, 0xFC}},
        {100, 32000, {0xFF, 0xF9, 0x54, 0x80, 0x0D, 0x7F, 0xFC}},
        {100, 24000, {0xFF, 0xF9, 0x58, 0x80, 0x0D, 0x7F, 0xFC}},
        {100, 96000, {0xFF, 0xF9, 0x40, 0x80, 0x0D, 0x7F, 0xFC}},
        {100, 22050, {0xFF, 0xF9, 0x5C, 0x80, 0x0D, 0x7F, 0xFC}},
        {100, 7350, {0xFF, 0xF9, 0x70, 0x80, 0x0D, 0x7F, 0xFC}},
        {100, 44000, {0xFF, 0xF9, 0x4C, 0x80, 0x0D, 0x7F, 0xFC}},  // not an ADTS rate
        {100, 0, {0xFF, 0xF9, 0x4C, 0x80, 0x0D, 0x7F, 0xFC}},
        {1, 44100, {0xFF, 0xF9, 0x50, 0x80, 0x01, 0x1F, 0xFC}},
        {2041, 44100, {0xFF, 0xF9, 0x50, 0x81, 0x00, 0x1F, 0xFC}},
    };
    for (const AdtsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes at " << c.rate << " Hz");
        uint8_t header[7];
        quorvil::adts_header(header, c.length, c.rate);
        EXPECT_EQ(Bytes(header, header + 7), c.header);

        // 0x5A starts a coupling channel element: a stereo header.
        const Bytes frame(c.length, 0x5A);
        MemorySink sink;
        quorvil::AacTrack track;
        // dumpaac writes the header and then the frame unchanged; the empty frame keeps a new
        // track's configuration, which gives the same 0x80 byte as the other frames.
        EXPECT_TRUE(quorvil::dumpaac(sink, frame.data(), c.length, c.rate, track));
        EXPECT_EQ(sink.bytes, cat({c.header, frame}));
    }
}

// 8185 + 7 = 8192 no longer fits the 13-bit length field; such a frame is dropped without writing
// anything, yet dumpaac still returns true.
TEST(DumpAac, FrameTooLongForTheHeaderIsSkipped) {
    for (uint32_t length : {8185u, 8191u, 100000u}) {
        const Bytes frame(length, 0x11);
        MemorySink sink;
        quorvil::AacTrack track;
        EXPECT_TRUE(quorvil::dumpaac(sink, frame.data(), length, 44100, track)) << length;
        EXPECT_TRUE(sink.bytes.empty()) << length;
    }
}

// A failing sink makes dumpaac return false.
TEST(DumpAac, ReportsAFailedWrite) {
    MemorySink sink;
    sink.fail = true;
    const Bytes frame(10, 0x11);
    quorvil::AacTrack track;
    EXPECT_FALSE(quorvil::dumpaac(sink, frame.data(), 10, 44100, track));
}

// --- The channel configuration of raw AAC frames

// Raw AAC syntax element ids.
enum : uint32_t { SCE = 0, CPE = 1, CCE = 2, LFE = 3, DSE = 4, PCE = 5, FIL = 6, END = 7 };

// Bytes from (width, value) bit fields, most significant bit first; the last
// byte is filled up with 1 bits, which can only read as an END element.
Bytes bits(std::initializer_list<std::pair<unsigned, uint32_t>> fields) {
    // used starts at 8 as if a byte were full, so the first bit opens a new byte.
    Bytes out;
    unsigned used = 8;
    auto put = [&](uint32_t bit) {
        if (used == 8) out.push_back(0), used = 0;
        // Sets bit number used of the open byte, counted from the most significant end.
        out.back() = static_cast<uint8_t>(out.back() | bit << (7 - used++));
    };
    // Each field goes out from its top bit down: {3, SCE}, {4, 0}, {8, 0x5A} is 15 bits, padded
    // with one 1 bit to 0x00, 0xB5.
    for (const auto& [width, value] : fields)
        for (unsigned i = width; i-- > 0;) put((value >> i) & 1);
    while (used != 8) put(1);
    return out;
}

// Zero can serve as the marker because every configuration these cases expect is 1 or 2.
constexpr int KEEPS = 0;  // the previous frame's configuration

struct ConfigCase {
    const char* name;
    Bytes frame;
    int config;  // 1, 2 or KEEPS
};

TEST(AacChannelConfig, FirstChannelElement) {
    // 0x00 in a payload reads as an SCE and 0x3F as a CPE when it is not skipped.
    const ConfigCase cases[] = {
        {"SCE", bits({{3, SCE}, {4, 0}, {8, 0x5A}}), 1},
        {"CPE", bits({{3, CPE}, {4, 0}, {8, 0x00}}), 2},
        {"CCE", bits({{3, CCE}, {4, 0}, {8, 0x00}}), 2},
        {"LFE", bits({{3, LFE}, {4, 0}, {8, 0x00}}), 2},
        {"PCE", bits({{3, PCE}, {4, 0}, {8, 0x00}}), 2},
        {"END", bits({{3, END}, {8, 0x00}}), KEEPS},
        {"empty", {}, KEEPS},
        {"FIL of 2 bytes, SCE", bits({{3, FIL}, {4, 2}, {8, 0x3F}, {8, 0x3F}, {3, SCE}, {4, 0}}), 1},
        {"FIL of 1 byte, CPE", bits({{3, FIL}, {4, 1}, {8, 0x00}, {3, CPE}, {4, 0}, {8, 0x00}}), 2},
        {"FIL of 0 bytes, SCE", bits({{3, FIL}, {4, 0}, {3, SCE}, {8, 0x3F}}), 1},
        {"two FILs, SCE", bits({{3, FIL}, {4, 0}, {3, FIL}, {4, 1}, {8, 0x3F}, {3, SCE}, {4, 0}}), 1},
        // Payload from bit 15: 15 + 2 - 1 = 16 bytes; 15 or 17 would land on an SCE.
        {"FIL with escape count, CPE",
         cat({bits({{3, FIL}, {4, 15}, {8, 2}, {1, 0}}), Bytes(15, 0x00), bits({{7, 0x00}, {3, CPE}, {6, 0}, {8, 0}})}),
         2},
        {"FIL with escape count 0 (14 bytes), SCE",
         cat({bits({{3, FIL}, {4, 15}, {8, 0}, {1, 0}}), Bytes(13, 0x7F),
              bits({{7, 0x7F}, {3, SCE}, {6, 0x3F}, {8, 0x3F}})}),
         1},
        {"FIL past the end", bits({{3, FIL}, {4, 5}, {8, 0x00}, {8, 0x00}, {1, 0}}), KEEPS},
        {"FIL escape byte missing", bits({{3, FIL}, {4, 15}, {1, 0}}), KEEPS},
        {"FIL, then too few bits for an id", bits({{3, FIL}, {4, 0}, {1, 0}}), KEEPS},
        {"DSE of 2 bytes, SCE", bits({{3, DSE}, {4, 0}, {1, 0}, {8, 2}, {8, 0x3F}, {8, 0x3F}, {3, SCE}, {5, 0}}), 1},
        {"DSE of 1 byte, CPE", bits({{3, DSE}, {4, 9}, {1, 0}, {8, 1}, {8, 0x00}, {3, CPE}, {5, 0}, {8, 0}}), 2},
        // 255 + 1 = 256 payload bytes: 255 would land on a CPE, 257 inside the SCE.
        {"DSE with escape count, SCE",
         cat({bits({{3, DSE}, {4, 0}, {1, 0}, {8, 255}, {8, 1}}), Bytes(256, 0x3F),
              bits({{3, SCE}, {5, 0}, {8, 0x3F}})}),
         1},
        // Aligned: the payload starts at bit 24, after one padding bit. Read
        // from bit 23 instead, the next id would be a DSE cut short.
        {"FIL, aligned DSE, SCE",
         bits({{3, FIL}, {4, 0}, {3, DSE}, {4, 0}, {1, 1}, {8, 1}, {1, 0}, {8, 0x01}, {3, SCE}, {5, 0}}), 1},
        {"DSE past the end", bits({{3, DSE}, {4, 0}, {1, 0}, {8, 3}, {8, 0x00}}), KEEPS},
        {"DSE count missing", bits({{3, DSE}, {4, 0}, {1, 0}}), KEEPS},
        {"DSE, FIL, CPE", bits({{3, DSE}, {4, 0}, {1, 0}, {8, 0}, {3, FIL}, {4, 0}, {3, CPE}, {4, 0}}), 2},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs after a previous configuration of 1 and of 2, so a case that keeps the
        // previous value cannot pass by returning one fixed value.
        for (uint8_t previous : {1, 2}) {
            const uint8_t want = c.config == KEEPS ? previous : static_cast<uint8_t>(c.config);
            EXPECT_EQ(quorvil::aac_channel_config(c.frame.data(), static_cast<uint32_t>(c.frame.size()), previous),
                      want)
                << "after a frame with configuration " << int(previous);
        }
    }
}

struct StreamCase {
    const char* name;
    std::vector<Bytes> frames;  // written in order to one track
    Bytes at_44100;             // header of the last frame
    Bytes at_48000;
};

// sce and cpe are exactly 16 bits, so each is 2 bytes with frame length 9: byte 4 is 0x01, byte 5
// is 1 << 5 | 0x1F = 0x3F, and byte 3 is 0x40 for configuration 1 and 0x80 for 2. An empty first
// frame has no earlier frame and gets 0x80.
TEST(DumpAac, HeaderFollowsTheStream) {
    const Bytes sce = bits({{3, SCE}, {5, 0x11}, {8, 0x5A}});
    const Bytes cpe = bits({{3, CPE}, {5, 0x11}, {8, 0x5A}});
    const Bytes fil_sce = bits({{3, FIL}, {4, 2}, {8, 0x3F}, {8, 0x3F}, {3, SCE}, {6, 0}});
    const Bytes fil_cpe = bits({{3, FIL}, {4, 2}, {8, 0x00}, {8, 0x00}, {3, CPE}, {6, 0}});
    const Bytes dse_sce = bits({{3, DSE}, {4, 0}, {1, 0}, {8, 2}, {8, 0x3F}, {8, 0x3F}, {3, SCE}, {5, 0}});
    // Frame lengths with the header: 9 (2 bytes), 11 (4 bytes), 12 (5 bytes), 7 (empty).
    const StreamCase cases[] = {
        {"SCE", {sce}, {0xFF, 0xF9, 0x50, 0x40, 0x01, 0x3F, 0xFC}, {0xFF, 0xF9, 0x4C, 0x40, 0x01, 0x3F, 0xFC}},
        {"CPE", {cpe}, {0xFF, 0xF9, 0x50, 0x80, 0x01, 0x3F, 0xFC}, {0xFF, 0xF9, 0x4C, 0x80, 0x01, 0x3F, 0xFC}},
        {"FIL+SCE", {fil_sce}, {0xFF, 0xF9, 0x50, 0x40, 0x01, 0x7F, 0xFC}, {0xFF, 0xF9, 0x4C, 0x40, 0x01, 0x7F, 0xFC}},
        {"FIL+CPE", {fil_cpe}, {0xFF, 0xF9, 0x50, 0x80, 0x01, 0x7F, 0xFC}, {0xFF, 0xF9, 0x4C, 0x80, 0x01, 0x7F, 0xFC}},
        {"DSE+SCE", {dse_sce}, {0xFF, 0xF9, 0x50, 0x40, 0x01, 0x9F, 0xFC}, {0xFF, 0xF9, 0x4C, 0x40, 0x01, 0x9F, 0xFC}},
        {"empty after SCE", {sce, {}}, {0xFF, 0xF9, 0x50, 0x40, 0x00, 0xFF, 0xFC},
         {0xFF, 0xF9, 0x4C, 0x40, 0x00, 0xFF, 0xFC}},
        {"empty first", {{}}, {0xFF, 0xF9, 0x50, 0x80, 0x00, 0xFF, 0xFC}, {0xFF, 0xF9, 0x4C, 0x80, 0x00, 0xFF, 0xFC}},
        {"CPE after SCE", {sce, cpe}, {0xFF, 0xF9, 0x50, 0x80, 0x01, 0x3F, 0xFC},
         {0xFF, 0xF9, 0x4C, 0x80, 0x01, 0x3F, 0xFC}},
        {"FIL alone after SCE", {sce, bits({{3, FIL}, {4, 0}, {1, 0}})}, {0xFF, 0xF9, 0x50, 0x40, 0x01, 0x1F, 0xFC},
         {0xFF, 0xF9, 0x4C, 0x40, 0x01, 0x1F, 0xFC}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [rate, header] : {std::pair{44100u, c.at_44100}, std::pair{48000u, c.at_48000}}) {
            SCOPED_TRACE(rate);
            // A fresh track for each rate, so no configuration carries over from the other run.
            quorvil::AacTrack track;
            MemorySink sink;
            for (const Bytes& frame : c.frames) {
                // The sink is cleared before each frame so only the last frame's bytes are
                // compared, while the track carries the configuration forward from the frames
                // before.
                sink.bytes.clear();
                ASSERT_TRUE(quorvil::dumpaac(sink, frame.data(), static_cast<uint32_t>(frame.size()), rate, track));
            }
            EXPECT_EQ(sink.bytes, cat({header, c.frames.back()}));
        }
    }
}

// MP3 frames are copied as they are; a zero length writes nothing, and a failing sink gives false.
TEST(DumpMp3, CopiesTheFrame) {
    const Bytes frame = {0xFF, 0xFB, 0x90, 0x64, 0x00, 0x00, 0x01, 0x06};
    MemorySink sink;
    EXPECT_TRUE(quorvil::dumpmp3(sink, frame.data(), static_cast<uint32_t>(frame.size())));
    EXPECT_EQ(sink.bytes, frame);
    MemorySink empty;
    EXPECT_TRUE(quorvil::dumpmp3(empty, frame.data(), 0));
    EXPECT_TRUE(empty.bytes.empty());
    MemorySink failing;
    failing.fail = true;
    EXPECT_FALSE(quorvil::dumpmp3(failing, frame.data(), static_cast<uint32_t>(frame.size())));
}

}  // namespace
