#pragma once
// Runs Quorvil on PMP files built in a fresh directory and computes the
// outputs a file should give.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pmp_writer.h"
#include "run_process.h"
#include "temp_dir.h"

using testpmp::Bytes;

// The files of one split: name -> contents.
using Outputs = std::map<std::string, Bytes>;

// A video frame: a delimiter and a SEI unit (both removed) and a slice made of
// `tag` bytes (kept).
Bytes video_frame(uint8_t tag, size_t slice_bytes = 8);
// What Quorvil keeps of video_frame().
Bytes kept_video(const Bytes& frame);

// A file of `packets` packets with `streams` streams; packet i carries
// i % 4 audio frames per stream of varying sizes.
testpmp::File sample_file(uint32_t streams, size_t packets, bool aac);

// The output files that `file` gives named after `input`, when only the
// packets listed in `written` are written.
Outputs expected_outputs(const testpmp::File& file, const std::string& input, const std::vector<size_t>& written);
std::vector<size_t> all_packets(const testpmp::File& file);

class QuorvilTest : public testing::Test {
protected:
    // Runs Quorvil in the test's directory with `args`; the address space is
    // limited (when the build allows it) so that an allocation on the word of
    // a header alone fails visibly, and writes past a file-size limit fail
    // without a signal. A run still going after 30 s is killed (timed_out).
    testproc::Result quorvil(const std::vector<std::string>& args, testproc::Options limits = default_limits());
    static testproc::Options default_limits();

    std::string write(const std::string& name, const Bytes& bytes);
    std::string write(const std::string& name, const testpmp::File& file) {
        return write(name, testpmp::serialise(file));
    }
    // Every file in the directory except those named in `inputs`.
    Outputs outputs(const std::set<std::string>& inputs) const;

    // The test's directory; fresh_dir() replaces it with an empty one (one per
    // case of a table).
    const testproc::TempDir& dir() const { return *dir_; }
    void fresh_dir() { dir_ = std::make_unique<testproc::TempDir>(); }

private:
    std::unique_ptr<testproc::TempDir> dir_ = std::make_unique<testproc::TempDir>();
};
