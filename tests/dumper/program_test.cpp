// Quorvil run as a program on PMP files built for each case.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "quorvil_fixture.h"
#include "whole_file.h"

namespace {

const Outputs NONE;

Outputs empty_files(const std::vector<std::string>& names) {
    Outputs out;
    for (const std::string& n : names) out[n] = {};
    return out;
}

Bytes header_only(uint32_t frame_count, uint32_t streams = 0, size_t pad_to = 56) {
    testpmp::File f;
    f.frame_count = frame_count;
    f.audio_stream_count = streams;
    Bytes bytes = testpmp::serialise(f);
    bytes.resize(std::max(bytes.size(), pad_to), 0x00);
    return bytes;
}

Bytes with_header_word(Bytes bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

TEST_F(QuorvilTest, NoArgumentPrintsUsage) {
    const testproc::Result r = quorvil({});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "Usage: \nQuorvil input.pmp\n");
    EXPECT_EQ(outputs({}), NONE);
}

struct MessageCase {
    const char* name;
    std::optional<Bytes> input;  // nullopt: no input file
    const char* out;
    Outputs left;                // files next to the input afterwards
};

TEST_F(QuorvilTest, RefusedInputs) {
    const Bytes good = testpmp::serialise(sample_file(2, 3, true));
    const std::vector<std::string> aac2 = {"in.pmp.264", "in.pmp.0.aac", "in.pmp.1.aac"};
    // Offsets 0, 4 and 8 are rejected with "not a pmpavc file" before any output exists. Frame
    // count and index faults appear only after the three outputs are created, and those are left
    // empty. "Index cut short" keeps 10 of the 12 index bytes that three 4-byte entries need, and
    // a count of 2^30 entries would need 4 GiB of index.
    const MessageCase cases[] = {
        {"input missing", std::nullopt, "", NONE},
        {"empty file", Bytes{}, "error pmp header\n", NONE},
        {"55-byte header", Bytes(good.begin(), good.begin() + 55), "error pmp header\n", NONE},
        {"wrong magic", with_header_word(good, 0, 0x6E706D70), "not a pmpavc file\n", NONE},
        {"version 2", with_header_word(good, 4, 2), "not a pmpavc file\n", NONE},
        {"version 0", with_header_word(good, 4, 0), "not a pmpavc file\n", NONE},
        {"video format 0", with_header_word(good, 8, 0), "not a pmpavc file\n", NONE},
        {"video format 2", with_header_word(good, 8, 2), "not a pmpavc file\n", NONE},
        {"frame count 0", with_header_word(good, 12, 0), "read index fail", empty_files(aac2)},
        {"header alone", header_only(1, 2), "read index fail", empty_files(aac2)},
        {"index cut short", Bytes(good.begin(), good.begin() + 56 + 4 * 2 + 2), "read index fail",
         empty_files(aac2)},
        {"frame count 2^30-1 in 120 bytes", header_only((1u << 30) - 1, 2, 120), "read index fail",
         empty_files(aac2)},
        {"frame count 2^32-1 in 120 bytes", header_only(0xFFFFFFFF, 2, 120), "read index fail",
         empty_files(aac2)},
        {"frame count 2^30 in 120 bytes", header_only(1u << 30, 2, 120), "read index fail", empty_files(aac2)},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_dir();
        // "input missing" writes nothing, and the run must then print nothing.
        if (c.input) write("in.pmp", *c.input);
        const testproc::Result r = quorvil({"in.pmp"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, c.out);
        // outputs() leaves in.pmp out, so only what the run created is compared.
        EXPECT_EQ(outputs({"in.pmp"}), c.left);
    }
}

TEST_F(QuorvilTest, OutputThatCannotBeCreated) {
    write("in.pmp", sample_file(3, 4, true));
    // in.pmp.1.aac is opened third. The expectation shows the video and track 0 are created, and
    // left empty, before the failure.
    std::filesystem::create_directory(dir() / "in.pmp.1.aac");
    testproc::Result r = quorvil({"in.pmp"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "can not open output file\n");
    EXPECT_EQ(outputs({"in.pmp", "in.pmp.1.aac"}), empty_files({"in.pmp.264", "in.pmp.0.aac"}));

    // Clears the first run's files, then blocks the video name. Since it is the first output
    // opened, no other file is expected.
    std::filesystem::remove(dir() / "in.pmp.1.aac");
    std::filesystem::remove(dir() / "in.pmp.0.aac");
    std::filesystem::remove(dir() / "in.pmp.264");
    std::filesystem::create_directory(dir() / "in.pmp.264");
    r = quorvil({"in.pmp"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "can not open output file\n");
    EXPECT_EQ(outputs({"in.pmp", "in.pmp.264"}), NONE);
}

#ifndef TOVRANE_SANITIZED
// A file large enough to hold what its header declares, but whose buffers do
// not fit in the address space given to the run.
TEST_F(QuorvilTest, AllocationFailures) {
    // Both halves use 96 MiB against a 48 MiB address space, so a buffer of that size cannot be
    // allocated.
    const uint32_t big = 96u << 20;
    testproc::Options small;
    small.address_space = uint64_t(48) << 20;

    // An index of 96 MiB that the file holds.
    {
        // big/4 four-byte index entries make a 96 MiB index. Growing the file by big + 16 means it
        // does hold the whole index.
        Bytes head = header_only(big / 4, 1);
        write("index.pmp", head);
        std::filesystem::resize_file(dir() / "index.pmp", head.size() + big + 16);
        const testproc::Result r = quorvil({"index.pmp"}, small);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "malloc fail");
        EXPECT_EQ(outputs({"index.pmp"}), empty_files({"index.pmp.264", "index.pmp.0.aac"}));
    }
    // One packet of 96 MiB that the file holds.
    {
        // A single frame whose index entry at offset 56 is big << 1, with big bytes following it
        // in the file. This half expects "read index fail" rather than "malloc fail".
        Bytes head = header_only(1, 1);
        head.resize(60);
        head = with_header_word(head, 56, big << 1);
        write("packet.pmp", head);
        std::filesystem::resize_file(dir() / "packet.pmp", head.size() + big);
        const testproc::Result r = quorvil({"packet.pmp"}, small);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "read index fail");
        // The first half's files share the directory, so they are excluded along with packet.pmp.
        EXPECT_EQ(outputs({"index.pmp", "index.pmp.264", "index.pmp.0.aac", "packet.pmp"}),
                  empty_files({"packet.pmp.264", "packet.pmp.0.aac"}));
    }
}
#endif

// One layout: the stream count, AAC or MP3, and whether the serialised index entries have bit 0
// set.
struct LayoutCase {
    const char* name;
    uint32_t streams;
    bool aac;
    bool odd_index_bits;
};

// expected_outputs caps tracks at ten, so 11 streams yield tracks 0..9. The extension follows the
// audio format, and a set bit 0 in the index must not change the output.
TEST_F(QuorvilTest, StreamCountsAndNames) {
    const LayoutCase cases[] = {
        {"0 streams", 0, true, false},       {"1 AAC stream", 1, true, false},
        {"2 AAC streams", 2, true, false},   {"2 MP3 streams", 2, false, false},
        {"10 MP3 streams", 10, false, false}, {"11 AAC streams: tracks 0..9", 11, true, false},
        {"11 MP3 streams", 11, false, false}, {"bit 0 of the index set", 2, true, true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_dir();
        testpmp::File f = sample_file(c.streams, 9, c.aac);
        f.odd_index_bits = c.odd_index_bits;
        write("clip.pmp", f);
        const testproc::Result r = quorvil({"clip.pmp"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(outputs({"clip.pmp"}), expected_outputs(f, "clip.pmp", all_packets(f)));
    }
}

// The last --output-prefix wins and other arguments are ignored. An empty value falls back to the
// input name, and the option without '=' is not recognised.
TEST_F(QuorvilTest, OutputPrefix) {
    const testpmp::File f = sample_file(2, 4, true);
    struct PrefixCase {
        const char* name;
        std::vector<std::string> arguments;
        const char* prefix;  // what the outputs are named after
    };
    const PrefixCase cases[] = {
        {"prefix", {"clip.pmp", "--output-prefix=w"}, "w"},
        {"the last one counts", {"clip.pmp", "--output-prefix=a", "--output-prefix=w"}, "w"},
        {"other arguments ignored", {"clip.pmp", "x", "--output-prefix=w", "-y"}, "w"},
        {"an empty prefix is none", {"clip.pmp", "--output-prefix="}, "clip.pmp"},
        {"no option", {"clip.pmp", "--output-prefixw"}, "clip.pmp"},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_dir();
        write("clip.pmp", f);
        const testproc::Result r = quorvil(c.arguments);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(outputs({"clip.pmp"}), expected_outputs(f, c.prefix, all_packets(f)));
    }
}

TEST_F(QuorvilTest, AudioFramesWithoutStreams) {
    // With no streams the audio_frames byte lays out nothing: video at offset 13.
    testpmp::File f = sample_file(0, 4, false);
    // Every packet claims 7 audio frames, which with zero streams must change nothing.
    for (auto& p : f.packets) p.audio_frames = 7;
    write("v.pmp", f);
    const testproc::Result r = quorvil({"v.pmp"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(outputs({"v.pmp"}), expected_outputs(f, "v.pmp", all_packets(f)));
}

TEST_F(QuorvilTest, HugeDeclaredStreamCount) {
    // Packets without audio frames fit whatever the count; the others cannot.
    testpmp::File f = sample_file(0, 6, true);
    // Even packets carry no audio frames and odd ones one each; only 0, 2 and 4 are expected.
    // Because the count is capped at ten, expected_outputs still lists ten track files, empty
    // since the packets hold no audio data.
    f.audio_stream_count = 0xFFFFFFFF;
    for (size_t i = 0; i < f.packets.size(); ++i) f.packets[i].audio_frames = static_cast<uint8_t>(i % 2);
    write("h.pmp", f);
    const testproc::Result r = quorvil({"h.pmp"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(outputs({"h.pmp"}), expected_outputs(f, "h.pmp", {0, 2, 4}));
}

TEST_F(QuorvilTest, TruncatedMidPacket) {
    const testpmp::File f = sample_file(2, 5, true);
    const Bytes whole = testpmp::serialise(f);
    // Where packet 3 starts: the file size less the serialised sizes of packets 4 and 3.
    const size_t packet3 = whole.size() - testpmp::serialise(f.packets[4]).size() -
                           testpmp::serialise(f.packets[3]).size();
    const size_t p3 = testpmp::serialise(f.packets[3]).size();
    // Packet 3: in its fixed fields, in its size table, in its video, one byte short, before it.
    for (size_t cut : {packet3 + 5, packet3 + 20, packet3 + 40, packet3 + p3 - 1, packet3}) {
        SCOPED_TRACE(cut - packet3);
        fresh_dir();
        write("t.pmp", Bytes(whole.begin(), whole.begin() + cut));
        const testproc::Result r = quorvil({"t.pmp"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(outputs({"t.pmp"}), expected_outputs(f, "t.pmp", {0, 1, 2}));
    }
}

TEST_F(QuorvilTest, IndexEntryEndsTheSplit) {
    // An empty packet (0 or 1) and packets larger than the rest of the file.
    for (uint32_t entry : {0u, 1u, 1u << 31, 0xFFFFFFFFu}) {
        SCOPED_TRACE(entry);
        fresh_dir();
        testpmp::File f = sample_file(2, 5, true);
        // Overrides the index entry of packet 2; the expectation shows the split stops there,
        // keeping only packets 0 and 1.
        f.index_override[2] = entry;
        write("e.pmp", f);
        const testproc::Result r = quorvil({"e.pmp"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(outputs({"e.pmp"}), expected_outputs(f, "e.pmp", {0, 1}));
    }
}

TEST_F(QuorvilTest, PacketsWhoseLayoutOverrunsAreSkipped) {
    testpmp::File f = sample_file(1, 12, true);
    // Lists every audio frame size of a packet, stream by stream, as an explicit size table.
    auto sizes_of = [](const testpmp::Packet& p) {
        std::vector<uint32_t> sizes;
        for (const auto& s : p.audio)
            for (const Bytes& frame : s) sizes.push_back(static_cast<uint32_t>(frame.size()));
        return sizes;
    };
    f.packets[0].raw = Bytes(12, 0x00);                                      // shorter than 13 bytes
    f.packets[1].video_size = static_cast<uint32_t>(f.packets[1].video.size() + 1);  // one byte too long
    // Packet 2 carries 2 frames (2 % 4), so the table has two entries and the last grows by one.
    f.packets[2].audio_sizes = sizes_of(f.packets[2]);
    f.packets[2].audio_sizes->back() += 1;                                   // audio one byte too long
    f.packets[3].audio_frames = 200;                                         // size table past the end
    f.packets[5].video_size = 0xFFFFFFFF;                                    // wraps 32-bit sums
    // Sizes whose 32-bit sum is the real sum: 0xFFFFFFF8 + 0x18 + rest.
    f.packets[6].audio_sizes = sizes_of(f.packets[6]);
    (*f.packets[6].audio_sizes)[0] = 0xFFFFFFF8;
    (*f.packets[6].audio_sizes)[1] += 8;
    f.packets[7].trailer = Bytes(9, 0xEE);                                   // larger than its layout: fine
    // A single byte, shorter than 13 like packet 0.
    f.packets[9].raw = Bytes{0x00};
    write("o.pmp", f);
    const testproc::Result r = quorvil({"o.pmp"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    // Packets 4, 8, 10 and 11 are unchanged and packet 7 only has extra trailing bytes. Every
    // other packet must be left out while later packets still come through.
    EXPECT_EQ(outputs({"o.pmp"}), expected_outputs(f, "o.pmp", {4, 7, 8, 10, 11}));
}

TEST_F(QuorvilTest, AacFrameTooLongIsSkipped) {
    testpmp::File f = sample_file(1, 3, true);
    // 0x2n: frames that start with a channel pair element.
    f.packets[1].audio[0] = {Bytes(100, 0x21), Bytes(8185, 0x22), Bytes(8184, 0x23)};
    write("l.pmp", f);
    const testproc::Result r = quorvil({"l.pmp"});
    EXPECT_EQ(r.out, "");
    const Outputs got = outputs({"l.pmp"});
    EXPECT_EQ(got, expected_outputs(f, "l.pmp", all_packets(f)));
    const Bytes& track = got.at("l.pmp.0.aac");
    EXPECT_EQ(std::count(track.begin(), track.end(), 0x22), 0);
    const Bytes longest = {0xFF, 0xF9, 0x50, 0x83, 0xFF, 0xFF, 0xFC, 0x23};
    EXPECT_NE(std::search(track.begin(), track.end(), longest.begin(), longest.end()), track.end());
}

TEST_F(QuorvilTest, SecondRunReplacesOutputs) {
    // Planted outputs larger than the new ones must be truncated. Both runs must give exactly the
    // expected files.
    const testpmp::File f = sample_file(2, 6, false);
    write("r.pmp", f);
    write("r.pmp.264", Bytes(300000, 0x77));
    write("r.pmp.0.mp3", Bytes(5000, 0x66));
    write("r.pmp.1.mp3", Bytes(1, 0x55));
    for (int run = 0; run < 2; ++run) {
        const testproc::Result r = quorvil({"r.pmp"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(outputs({"r.pmp"}), expected_outputs(f, "r.pmp", all_packets(f))) << "run " << run;
    }
}

// What stands at an output name before the run.
enum class Planted { LinkToVictim, LinkToMissing, HardLinkToVictim, Fifo };

struct PlantedCase {
    const char* name;
    bool aac;
    const char* at;  // an output name
    Planted what;
};

// Each case puts a symlink, a dangling symlink, a hard link or a FIFO at one output name. The run
// must replace it with a new regular file rather than write through it.
TEST_F(QuorvilTest, PlantedOutputNamesAreReplaced) {
    const PlantedCase cases[] = {
        {"link at the video", true, "in.pmp.264", Planted::LinkToVictim},
        {"link at an AAC track", true, "in.pmp.0.aac", Planted::LinkToVictim},
        {"link at an MP3 track", false, "in.pmp.0.mp3", Planted::LinkToVictim},
        {"link to a missing name", true, "in.pmp.264", Planted::LinkToMissing},
        {"hard link at an AAC track", true, "in.pmp.1.aac", Planted::HardLinkToVictim},
        {"FIFO at the video", true, "in.pmp.264", Planted::Fifo},
    };
    // umask can only be read by setting it, so it is set to 0 and restored at once. The mask is
    // used to check the new files' modes.
    const mode_t mask = umask(0);
    umask(mask);
    // The victim and the missing target sit outside dir(), so writing through a link would reach
    // them.
    const testproc::TempDir elsewhere;
    const std::filesystem::path victim = elsewhere / "victim";
    const std::filesystem::path missing = elsewhere / "missing";
    const Bytes victim_bytes(1000, 0x5C);
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_dir();
        // Rewritten for every case, so damage from one case cannot carry into the next.
        ASSERT_TRUE(testfile::write_file(victim, victim_bytes));
        const testpmp::File f = sample_file(2, 6, c.aac);
        write("in.pmp", f);
        const std::filesystem::path at = dir() / c.at;
        switch (c.what) {
            case Planted::LinkToVictim: std::filesystem::create_symlink(victim, at); break;
            case Planted::LinkToMissing: std::filesystem::create_symlink(missing, at); break;
            case Planted::HardLinkToVictim: std::filesystem::create_hard_link(victim, at); break;
            // Opening a FIFO for writing blocks until a reader appears; the 30-second timeout in
            // quorvil() turns a hang into a failed case.
            case Planted::Fifo: ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); break;
        }

        const testproc::Result r = quorvil({"in.pmp"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(testfile::read_file<Bytes>(victim), victim_bytes);
        // The dangling link must not have been followed to create its target.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(missing)));
        const Outputs want = expected_outputs(f, "in.pmp", all_packets(f));
        EXPECT_EQ(outputs({"in.pmp"}), want);
        for (const auto& [name, bytes] : want) {
            struct stat st {};
            // lstat reports a link left in place as a link, not as its target.
            ASSERT_EQ(lstat((dir() / name).c_str(), &st), 0) << name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
            // A link count of 1 shows a new file, not the victim reached through the hard link.
            // The mode is 0666 less the umask.
            EXPECT_EQ(st.st_nlink, 1u) << name;
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
        }
    }
}

// What is given as the input instead of a file.
enum class NotAFile { Fifo, LinkToDevZero, LinkToDevNull, Folder };

// The run must exit 0, print nothing and create no outputs.
TEST_F(QuorvilTest, InputsThatAreNoFilesAreNotRead) {
    const std::pair<const char*, NotAFile> cases[] = {
        {"FIFO", NotAFile::Fifo},
        {"link to /dev/zero", NotAFile::LinkToDevZero},
        {"link to /dev/null", NotAFile::LinkToDevNull},
        {"folder", NotAFile::Folder},
    };
    for (const auto& [name, what] : cases) {
        SCOPED_TRACE(name);
        fresh_dir();
        const std::filesystem::path in = dir() / "in.pmp";
        switch (what) {
            case NotAFile::Fifo: ASSERT_EQ(mkfifo(in.c_str(), 0644), 0); break;
            // Reading through this link would yield zero bytes without end.
            case NotAFile::LinkToDevZero: std::filesystem::create_symlink("/dev/zero", in); break;
            case NotAFile::LinkToDevNull: std::filesystem::create_symlink("/dev/null", in); break;
            case NotAFile::Folder: std::filesystem::create_directory(in); break;
        }
        const testproc::Result r = quorvil({"in.pmp"});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(outputs({"in.pmp"}), NONE);
    }
}

// A 64 KiB file size limit makes writes fail. quorvil() ignores SIGXFSZ, so the write returns an
// error and signal stays 0. Every output, including a stale track from an earlier run, must be
// removed, and the input left unchanged.
TEST_F(QuorvilTest, FailedWriteRemovesTheOutputs) {
    struct Case {
        const char* name;
        size_t slice_bytes;  // per packet
        size_t packets;
    };
    // Written while the split runs, and written only when the files are closed.
    const Case cases[] = {{"large", 40000, 12}, {"held in the buffer", 9000, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_dir();
        // 12 packets of 40000-byte slices pass 64 KiB during the split, while 10 of 9000 (about
        // 90000 bytes) pass it only when buffers are written at close.
        testpmp::File f = sample_file(2, c.packets, true);
        for (size_t i = 0; i < f.packets.size(); ++i)
            f.packets[i].video = video_frame(static_cast<uint8_t>(i), c.slice_bytes);
        const Bytes input = testpmp::serialise(f);
        write("w.pmp", input);
        write("w.pmp.0.aac", Bytes(10, 0x01));  // from an earlier run
        testproc::Options limits = default_limits();
        limits.file_size = 64 * 1024;
        const testproc::Result r = quorvil({"w.pmp"}, limits);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.out, "write fail\n");
        EXPECT_EQ(outputs({"w.pmp"}), NONE);
        EXPECT_EQ(testfile::read_file<Bytes>(dir() / "w.pmp"), input);
    }
}

// An input name of `input_length` bytes and what Quorvil prints for it.
struct LengthCase {
    size_t input_length;
    const char* out;
};

// Assumes 255 as the longest name component. Input 249 gives 253 for ".264" and 255 for ".0.aac",
// both fitting. Input 251 gives 255 and 257, so the video is created empty and the track cannot be
// opened.
TEST_F(QuorvilTest, NamesAtTheComponentLimit) {
    const size_t name_max = 255;
    // "P.264" fits in every case; "P.0.aac" is two bytes longer.
    for (const LengthCase c : {LengthCase{name_max - 6, ""}, LengthCase{name_max - 4, "can not open output file\n"}}) {
        SCOPED_TRACE(c.input_length);
        fresh_dir();
        // The 'n's plus ".pmp" make the name exactly input_length bytes.
        const std::string input = std::string(c.input_length - 4, 'n') + ".pmp";
        const testpmp::File f = sample_file(1, 4, true);
        write(input, f);
        const testproc::Result r = quorvil({input});
        EXPECT_EQ(r.out, c.out);
        // An empty expected message means a full split is expected.
        const Outputs want = *c.out ? empty_files({input + ".264"}) : expected_outputs(f, input, all_packets(f));
        EXPECT_EQ(outputs({input}), want);
    }
}

// A chain of directories below `base` whose relative path is `length` bytes
// long when a file name of `name_length` bytes is added; the path from the
// root is longer than the system's longest path.
struct DeepDir {
    int fd = -1;           // the deepest directory
    std::string relative;  // path of the deepest directory, ending in "/"
    // Creates directories of at most 200 'd's through mkdirat/openat on the open descriptor, so no
    // long path is ever passed to the system. Example: length 4089 with a 64-byte name leaves
    // 4025, which is twenty components of 200 plus "/" (4020) and then one of 4 plus "/". Taking
    // left - 1 keeps room for each trailing "/".
    DeepDir(const std::filesystem::path& base, size_t length, size_t name_length) {
        fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        size_t left = length - name_length;
        while (left > 0 && fd >= 0) {
            const size_t component = std::min<size_t>(left - 1, 200);
            const std::string name(component, 'd');
            const int parent = fd;
            // On failure fd becomes -1 and the loop ends; the parent is closed either way.
            fd = mkdirat(parent, name.c_str(), 0755) == 0 ? openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            close(parent);
            relative += name + "/";
            left -= component + 1;
        }
    }
    ~DeepDir() {
        if (fd >= 0) close(fd);
    }
    std::optional<Bytes> read(const std::string& name) const {
        const int f = openat(fd, name.c_str(), O_RDONLY | O_CLOEXEC);
        if (f < 0) return std::nullopt;
        Bytes bytes;
        char buf[65536];
        // Reads in 64 KiB chunks until end of file or an error.
        for (ssize_t n; (n = ::read(f, buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
        close(f);
        return bytes;
    }
    bool write(const std::string& name, const Bytes& bytes) const {
        const int f = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (f < 0) return false;
        const bool ok = ::write(f, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        return close(f) == 0 && ok;
    }
};

// The input is a relative path of exactly input_length bytes. 4089 plus ".0.aac" is 4095 bytes,
// 4096 with the terminating zero; 4090 makes it one byte too long.
TEST_F(QuorvilTest, DeepPathsBeyondTheLongestAbsolutePath) {
    const size_t path_max = 4096;  // with the terminating zero
    const std::string name = std::string(60, 'p') + ".pmp";
    // "P.0.aac" is the longest path taken; then one byte past it. "P.264" fits in both.
    for (const LengthCase c : {LengthCase{path_max - 7, ""}, LengthCase{path_max - 6, "can not open output file\n"}}) {
        SCOPED_TRACE(c.input_length);
        fresh_dir();
        const DeepDir deep(dir().path(), c.input_length, name.size());
        ASSERT_GE(deep.fd, 0);
        const std::string input = deep.relative + name;
        ASSERT_EQ(input.size(), c.input_length);
        // Makes sure the absolute path really is beyond the longest one.
        ASSERT_GT(std::filesystem::absolute(dir() / input).string().size(), path_max);

        const testpmp::File f = sample_file(1, 4, true);
        ASSERT_TRUE(deep.write(name, testpmp::serialise(f)));
        const testproc::Result r = quorvil({input});
        EXPECT_EQ(r.out, c.out);
        const Outputs want = expected_outputs(f, name, all_packets(f));
        // On failure the video exists empty and no .0.aac file is created.
        EXPECT_EQ(deep.read(name + ".264"), *c.out ? Bytes{} : want.at(name + ".264"));
        EXPECT_EQ(deep.read(name + ".0.aac"), *c.out ? std::nullopt : std::optional(want.at(name + ".0.aac")));
    }
}

}  // namespace
