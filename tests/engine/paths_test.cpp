// Output and file-name parts of an input path.

#include <gtest/gtest.h>

#include "Paths.h"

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

}  // namespace
