/*
 * Reads an MP3 file and splits it with testmedia::mp3_frames into frames copied as strings, with
 * the rate and samples per frame the parser found; any parser error fails the test.
 */
#include "mp3.h"

#include <gtest/gtest.h>

#include "whole_file.h"

namespace outside_test {

Mp3Frames mp3_file_frames(const std::string& path) {
    const testmedia::AudioFrames cut =
        testmedia::mp3_frames(testfile::read_file<testmedia::Bytes>(path).value_or(testmedia::Bytes{}));
    EXPECT_EQ(cut.error, "") << path;
    Mp3Frames frames{{}, static_cast<int>(cut.rate), static_cast<int>(cut.samples_per_frame)};
    for (const testmedia::Bytes& frame : cut.frames)
        frames.frames.emplace_back(frame.begin(), frame.end());
    return frames;
}

}  // namespace outside_test
