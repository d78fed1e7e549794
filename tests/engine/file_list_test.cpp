// ExpandFileList on a folder tree: which paths a list stands for, in which order.

#include <gtest/gtest.h>

#include "files/FileList.h"
#include "pmp_tree.h"
#include "test_support.h"

using namespace engine_test;

namespace {

class FileListTest : public ::testing::Test {
protected:
    // The tree is built under the temporary folder, and the list it reports is checked against
    // TREE at the end of the test, so the expected orders below rest on files that really exist.
    // The top-level b.pmp is a separate file from tree/b.pmp, so a path that resolves to the wrong
    // one shows up as a wrong result.
    void SetUp() override {
        tree_ = testproc::MakePmpTree(temp_.path(), "pmp input\n");
        write_file(temp_ / "b.pmp", "top\n");
        // The link target "tree" is relative, so it resolves against the folder the link sits in,
        // the temporary folder.
        fs::create_directory_symlink("tree", temp_ / "named-link");
        // What "hop/.." leads to depends on the link: tree/b.pmp, not the top b.pmp.
        fs::create_directory_symlink("tree/sub", temp_ / "hop");
    }
    // Paths under the temporary folder, written relative to it.
    std::vector<std::string> Full(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        // Names are joined with a plain "/" and not normalised, so spellings such as "tree//z.pmp"
        // reach ExpandFileList exactly as written and must come back exactly as written.
        for (const std::string& name : names) paths.push_back(temp_.path().string() + "/" + name);
        return paths;
    }

    TempDir temp_;
    testproc::PmpTree tree_;
};

TEST_F(FileListTest, ListsStandForTheirFiles) {
    // Byte order, not case-folded order: 'A' (0x41) and 'B' (0x42) come before 'b' (0x62),
    // "sub.pmp" comes before "sub/c.Pmp" because '.' (0x2E) sorts below '/' (0x2F), and the UTF-8
    // bytes of 'é' sort after 'z'. The .pmp suffix matches in any case, as A.PMP and c.Pmp show.
    const std::vector<std::string> TREE = {"tree/A.PMP",     "tree/B2.pmp",           "tree/b.pmp",
                                           "tree/sub.pmp",   "tree/sub/c.Pmp",        "tree/sub/deeper/d.pmp",
                                           "tree/z.pmp",     "tree/é.pmp"};
    // substr(4) drops only "tree" and keeps the leading "/", so "named-link" plus "/A.PMP" gives
    // "named-link/A.PMP".
    const auto under = [&TREE](const std::string& folder) {
        std::vector<std::string> names;
        for (const std::string& name : TREE) names.push_back(folder + name.substr(4));
        return names;
    };
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<std::string> given;
        std::vector<std::string> expected;
        // The files of a batch these join.
        std::vector<std::string> known{};
    };
    // In FileAlsoInAFolder, TREE.begin() + 3 skips A.PMP, B2.pmp and b.pmp; A.PMP and B2.pmp are
    // added back and b.pmp is not. In the last case, named-link/sub/c.Pmp is the same file as
    // tree/sub/c.Pmp, so only d.pmp is left.
    const Case CASES[] = {
        {"FolderGivesItsPmpFilesInByteOrder", {"tree"}, TREE},
        {"TrailingSlashAndDotsAreTheSameFolder", {"./tree/"}, TREE},
        {"FolderKeepsItsPlace", {"b.pmp", "tree", "notes"}, join({{"b.pmp"}, TREE, {"notes"}})},
        {"NamedLinkToAFolderIsExpandedUnderItsName", {"named-link"}, under("named-link")},
        {"FolderWithoutPmpFilesAddsNothing", {"tree/empty", "tree/sub/deeper", "tree/empty/"},
         {"tree/sub/deeper/d.pmp"}},
        {"FilesNamedDirectlyStayWhateverTheyAre",
         {"tree/notes.txt", "tree/pipe.pmp", "tree/link.pmp", "missing.pmp", "tree/clip.mp4"},
         {"tree/notes.txt", "tree/pipe.pmp", "tree/link.pmp", "missing.pmp", "tree/clip.mp4"}},
        {"LinkInsideIsNotFollowedButCanBeNamed", {"tree/inside"}, {"tree/inside/o.pmp"}},
        {"FileAlsoInAFolderComesOnceAtItsFirstPlace", {"tree/b.pmp", "tree"},
         join({{"tree/b.pmp"}, {"tree/A.PMP", "tree/B2.pmp"}, std::vector<std::string>(TREE.begin() + 3, TREE.end())})},
        {"FolderTwiceComesOnce", {"tree/sub", "tree/./sub//", "tree/sub/c.Pmp"},
         {"tree/sub/c.Pmp", "tree/sub/deeper/d.pmp"}},
        {"SameFileSpelledTwiceKeepsTheFirstSpelling", {"tree//z.pmp", "tree/./z.pmp", "tree/z.pmp"},
         {"tree//z.pmp"}},
        // Side by side, the second copy would fail on the first one's lock.
        {"FolderAndALinkToItGiveEachFileOnce", {"tree", "named-link", "named-link/z.pmp"}, TREE},
        {"DotDotIsNotShortenedAcrossALink", {"b.pmp", "hop/../b.pmp"}, {"b.pmp", "hop/../b.pmp"}},
        {"Empty", {}, {}},
        // Cut at its NUL byte each would name a folder or a file named before.
        {"PathsWithANulByteAreKeptUnlookedAt", {"b.pmp", std::string("tree\0", 5), std::string("b.pmp\0/x", 9)},
         {"b.pmp", std::string("tree\0", 5), std::string("b.pmp\0/x", 9)}},
        {"FilesOfTheBatchJoinedNotAgain", {"tree/sub", "b.pmp"}, {"tree/sub/deeper/d.pmp"},
         {"named-link/sub/c.Pmp", "b.pmp"}},
    };
    // The known files go through Full as well, so they are compared as full paths, just like the
    // given ones.
    for (const Case& c : CASES) {
        EXPECT_EQ(tovrane::ExpandFileList(Full(c.given), Full(c.known)), Full(c.expected)) << c.name;
    }
    EXPECT_EQ(Full(TREE), tree_.pmps);
}

}  // namespace
