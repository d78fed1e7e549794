// Output and file-name parts of an input path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Paths.h"

namespace {

TEST(Paths, OutputPath) {
    const std::pair<const char*, const char*> CASES[] = {
        {"/v/clip.pmp", "/v/clip.mp4"},
        {"/v/a.b.pmp", "/v/a.b.mp4"},
        {"/v/clip", "/v/clip.mp4"},
        {"/v.d/clip", "/v.d/clip.mp4"},  // a dot in the folder is no extension
        {"/v/clip.", "/v/clip.mp4"},
        {"/v/clip.mp4", "/v/clip.mp4.mp4"},  // never the input itself
        {"/v/clip.MP4", "/v/clip.MP4.mp4"},
        {"/v/clip.Mp4", "/v/clip.Mp4.mp4"},
        {"/v/clip.mp4x", "/v/clip.mp4"},
        {"/v/a:b\\c.pmp", "/v/a:b\\c.mp4"},  // ":" and "\" are ordinary characters
        {"/v/视频.pmp", "/v/视频.mp4"},
        {"clip.pmp", "clip.mp4"},
    };
    for (const auto& [input, output] : CASES) EXPECT_EQ(tovrane::OutputPath(input), output) << input;
}

TEST(Paths, FileNamePart) {
    const std::pair<const char*, const char*> CASES[] = {
        {"/v/clip.pmp", "clip.pmp"},
        {"/v/a:b\\c.pmp", "a:b\\c.pmp"},
        {"clip.pmp", "clip.pmp"},
        {"/v/", ""},
    };
    for (const auto& [input, name] : CASES) EXPECT_EQ(tovrane::FileNamePart(input), name) << input;
}

// No two outputs of a batch share a name, neither their incomplete names, nor
// does one name an input of the batch; beside each input or in one folder.
TEST(Paths, PlanOutputs) {
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::string outputDir;
        std::vector<std::string> outputs;
        // The inputs and outputs of the batch these join.
        std::vector<std::string> taken{};
    } CASES[] = {
        {"Beside", {"/a/clip.pmp", "/b/clip.pmp"}, "", {"/a/clip.mp4", "/b/clip.mp4"}},
        {"SameNameInOneFolder", {"/a/clip.pmp", "/a/clip.PMP"}, "", {"/a/clip.mp4", "/a/clip.PMP.mp4"}},
        {"SameNameFromThreeFolders",
         {"/a/clip.pmp", "/b/clip.pmp", "/c/clip.pmp"},
         "/o",
         {"/o/clip.mp4", "/o/clip.pmp.mp4", "/o/clip.pmp.2.mp4"}},
        {"WholeNameTakenByAnother",
         {"/a/clip.pmp", "/b/clip.pmp", "/c/clip.pmp.pmp"},
         "/o",
         {"/o/clip.mp4", "/o/clip.pmp.mp4", "/o/clip.pmp.pmp.mp4"}},
        {"FolderEndingInASlash", {"/a/clip.pmp"}, "/o/", {"/o/clip.mp4"}},
        {"OutputNamingAnInput", {"/a/clip.pmp", "/a/clip.mp4"}, "", {"/a/clip.pmp.mp4", "/a/clip.mp4.mp4"}},
        {"OutputNamingAnInputInTheFolder",
         {"/o/clip.mp4", "/a/clip.pmp"},
         "/o",
         {"/o/clip.mp4.mp4", "/o/clip.pmp.mp4"}},
        {"IncompleteNameOfAnother",
         {"/a/clip.pmp", "/a/clip.incomplete.pmp"},
         "",
         {"/a/clip.mp4", "/a/clip.incomplete.pmp.mp4"}},
        {"JoiningAfterTheSameName",
         {"/b/clip.pmp", "/a/clip.PMP"},
         "/o",
         {"/o/clip.pmp.mp4", "/o/clip.PMP.mp4"},
         {"/a/clip.pmp", "/o/clip.mp4"}},
        {"JoiningBesideAnInputOfTheBatch", {"/a/clip.pmp"}, "", {"/a/clip.pmp.mp4"}, {"/a/clip.mp4", "/a/x.mp4"}},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(tovrane::PlanOutputs(c.files, c.outputDir, c.taken), c.outputs) << c.name;
}

}  // namespace
