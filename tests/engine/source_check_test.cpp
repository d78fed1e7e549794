// Whether a PMP file holds the packets its index names.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "files/SourceCheck.h"
#include "pmp_writer.h"
#include "test_support.h"

using namespace engine_test;

namespace {

// Three packets of 20, 30 and 40 bytes after a 56 + 12 byte start.
testpmp::File ThreePackets() {
    // Each packet is its size in 0x11 bytes; the header fields stay at testpmp::File's defaults,
    // which the cases below change one at a time.
    testpmp::File file;
    for (size_t size : {20, 30, 40}) {
        testpmp::Packet packet;
        packet.raw = testpmp::Bytes(size, 0x11);
        file.packets.push_back(packet);
    }
    return file;
}

struct CheckCase {
    const char* name;
    testpmp::File file;
    bool checked;  // read for its packets: no problem, and frames in the header
    // Expected Incomplete: set when the file ends before the data its index names.
    bool incomplete;
    // Expected WholePackets: how many packets the file holds in full.
    uint32_t whole;
};

TEST(SourceCheck, CountsTheWholePacketsAgainstTheIndex) {
    const auto cut = [](size_t at) {
        testpmp::File file = ThreePackets();
        file.truncate_at = at;
        return file;
    };
    const auto with = [](auto change) {
        testpmp::File file = ThreePackets();
        change(file);
        return file;
    };
    // Offset of the first packet, 68. In CutInTheMiddle the file ends at 68 + 25, so the 20-byte
    // packet is whole and the 30-byte one has only 5 bytes, which gives 1. CutInTheLast ends one
    // byte short of the 40-byte packet, which gives 2.
    const size_t packets = 56 + 12;
    // A cut before the first packet ends gives 0 whole packets but still a checked file. Only
    // header faults leave a file unchecked: a wrong version or video format, or ShortHeader's cut
    // at 30 inside the 56 bytes. A file with no frames is not checked either.
    const CheckCase CASES[] = {
        {"Exact", ThreePackets(), true, false, 3},
        {"TrailingBytes", with([](testpmp::File& f) { f.packets.back().raw->resize(45); f.index_override[2] = 80; }),
         true, false, 3},
        {"CutInTheIndex", cut(56 + 6), true, true, 0},
        {"CutAfterTheIndex", cut(packets), true, true, 0},
        {"CutInPacket1", cut(packets + 10), true, true, 0},
        {"CutInTheMiddle", cut(packets + 20 + 5), true, true, 1},
        {"CutInTheLast", cut(packets + 20 + 30 + 39), true, true, 2},
        {"EmptyEntryEndsTheSplit", with([](testpmp::File& f) { f.index_override[1] = 1; f.truncate_at = packets + 20; }),
         true, false, 1},
        // An index of a billion entries in a file of 100 bytes: nothing is allocated on its word.
        {"HugeFrameCount", with([](testpmp::File& f) { f.frame_count = 1000000000; f.truncate_at = 100; }), true, true,
         0},
        {"NoFrames", with([](testpmp::File& f) { f.packets.clear(); }), false, false, 0},
        {"WrongVersion", with([](testpmp::File& f) { f.version = 2; }), false, false, 0},
        {"WrongVideoFormat", with([](testpmp::File& f) { f.video_format = 0; }), false, false, 0},
        {"ShortHeader", cut(30), false, false, 0},
    };
    // Each case gets its own file, named after the case, in one temporary folder.
    TempDir folder;
    for (const CheckCase& c : CASES) {
        const fs::path path = folder / c.name;
        ASSERT_TRUE(write_file(path, testpmp::serialise(c.file)));
        const tovrane::TSourceCheck check = tovrane::CheckSource(path.string());
        // Checked means both no problem and at least one frame, so NoFrames fails it whatever
        // Problem says.
        EXPECT_EQ(check.Problem == tovrane::TSourceProblem::None && check.FrameCount > 0, c.checked) << c.name;
        EXPECT_EQ(check.Incomplete, c.incomplete) << c.name;
        EXPECT_EQ(check.WholePackets, c.whole) << c.name;
        if (c.checked) {
            // A case that leaves frame_count unset expects 3, the number of packets.
            // HugeFrameCount expects its billion although the file holds only 100 bytes.
            EXPECT_EQ(check.FrameCount, c.file.frame_count.value_or(3)) << c.name;
        }
    }
}

// Opening a FIFO for reading blocks until a writer comes, so the fifo case ends only if the check
// never waits on it. None of the four yields packets or counts as incomplete.
TEST(SourceCheck, OnlyRegularFilesAreRead) {
    TempDir folder;
    ASSERT_EQ(mkfifo((folder / "fifo.pmp").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.pmp");
    write_file(folder / "text.pmp", "this is not a PMP file\n");
    for (const char* name : {"fifo.pmp", "folder.pmp", "text.pmp", "missing.pmp"}) {
        const tovrane::TSourceCheck check = tovrane::CheckSource((folder / name).string());
        EXPECT_NE(check.Problem, tovrane::TSourceProblem::None) << name;
        EXPECT_EQ(check.WholePackets, 0u) << name;
        EXPECT_FALSE(check.Incomplete) << name;
    }
}

// Why a file cannot be converted, as told before any tool runs.
TEST(SourceCheck, TellsWhyAFileCannotBeConverted) {
    using tovrane::TSourceProblem;
    TempDir folder;
    ASSERT_EQ(mkfifo((folder / "fifo.pmp").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.pmp");
    write_file(folder / "text.pmp", "this is not a PMP file\n");
    testpmp::File version2 = ThreePackets(), mpeg4 = ThreePackets(), cut = ThreePackets();
    version2.version = 2;
    mpeg4.video_format = 0;
    // 55 bytes end inside the 56-byte header, which gives NotPmp rather than an incomplete file.
    cut.truncate_at = 55;
    write_file(folder / "version2.pmp", testpmp::serialise(version2));
    write_file(folder / "mpeg4.pmp", testpmp::serialise(mpeg4));
    write_file(folder / "cut.pmp", testpmp::serialise(cut));
    write_file(folder / "good.pmp", testpmp::serialise(ThreePackets()));
    // The link points at a name that does not exist, so it counts as Missing, not NotRegular.
    fs::create_symlink(folder / "gone", folder / "dangling.pmp");
    // Only absolute paths count as local: a URL, a bare name and an empty string give NotLocal.
    // /dev/null exists but is a device, so it gives NotRegular. A path under a missing folder
    // gives Missing.
    const std::pair<std::string, TSourceProblem> CASES[] = {
        {(folder / "good.pmp").string(), TSourceProblem::None},
        {(folder / "missing.pmp").string(), TSourceProblem::Missing},
        {(folder / "dangling.pmp").string(), TSourceProblem::Missing},
        {(folder / "missing" / "a.pmp").string(), TSourceProblem::Missing},
        {(folder / "fifo.pmp").string(), TSourceProblem::NotRegular},
        {(folder / "folder.pmp").string(), TSourceProblem::NotRegular},
        {"/dev/null", TSourceProblem::NotRegular},
        {"https://example.com/clip.pmp", TSourceProblem::NotLocal},
        {"clip.pmp", TSourceProblem::NotLocal},
        {"", TSourceProblem::NotLocal},
        // Cut at the NUL byte it would name good.pmp.
        {(folder / "good.pmp").string() + '\0', TSourceProblem::Missing},
        {(folder / "good.pmp").string() + '\0' + "/x", TSourceProblem::Missing},
        {(folder / "text.pmp").string(), TSourceProblem::NotPmp},
        {(folder / "cut.pmp").string(), TSourceProblem::NotPmp},
        {(folder / "version2.pmp").string(), TSourceProblem::Unsupported},
        {(folder / "mpeg4.pmp").string(), TSourceProblem::Unsupported},
    };
    for (const auto& [path, problem] : CASES) EXPECT_EQ(tovrane::CheckSource(path).Problem, problem) << path;
}

}  // namespace
