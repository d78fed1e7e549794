/*
 * Builds the PMP inputs the tests write and the exact files a correct split should leave.
 * sample_file makes packets whose video begins with VIDEO_PREFIX and whose audio frames follow a
 * fixed size pattern. expected_outputs walks the chosen packets, strips the prefix from each video
 * frame with kept_video, and for AAC puts an ADTS header before every frame of at most 8184 bytes.
 * The QuorvilTest methods run the program in the test directory under limits and collect every
 * file there except the named inputs.
 */
#include "quorvil_fixture.h"

#include <filesystem>

#include "media_frames.h"
#include "whole_file.h"
#include "writers.h"

namespace {

// A video frame that begins with these bytes is expected without them in the .264 output.
const Bytes VIDEO_PREFIX = {0x00, 0x00, 0x00, 0x01, 0x09, 0xF0,  // delimiter
                            0x00, 0x00, 0x01, 0x06, 0x05, 0x02, 0x11, 0x80};  // SEI

// No stream's frames start with a single channel element, so every ADTS
// header says stereo.
Bytes audio_frame(size_t packet, size_t stream, size_t j) {
    // Sizes run from 5 to 44. Example: packet 2, stream 1, frame 0 gives 5 + (14 + 3 + 0) % 40 =
    // 22 bytes of 0x50.
    const size_t size = 5 + (packet * 7 + stream * 3 + j * 11) % 40;
    return Bytes(size, static_cast<uint8_t>(0x40 + stream * 16 + j));
}

}  // namespace

Bytes video_frame(uint8_t tag, size_t slice_bytes) {
    Bytes frame = VIDEO_PREFIX;
    const Bytes slice = {0x00, 0x00, 0x01, 0x65};
    frame.insert(frame.end(), slice.begin(), slice.end());
    frame.insert(frame.end(), slice_bytes, tag);
    return frame;
}

// Frames that are too short or lack the prefix are expected unchanged.
Bytes kept_video(const Bytes& frame) {
    if (frame.size() < VIDEO_PREFIX.size() || !std::equal(VIDEO_PREFIX.begin(), VIDEO_PREFIX.end(), frame.begin()))
        return frame;
    return Bytes(frame.begin() + VIDEO_PREFIX.size(), frame.end());
}

testpmp::File sample_file(uint32_t streams, size_t packets, bool aac) {
    testpmp::File f;
    f.audio_format = aac ? 1 : 0;
    f.audio_stream_count = streams;
    for (size_t i = 0; i < packets; ++i) {
        testpmp::Packet p;
        p.video = video_frame(static_cast<uint8_t>(0x80 + i), 8 + i);
        p.audio.resize(streams);
        for (size_t s = 0; s < streams; ++s)
            for (size_t j = 0; j < i % 4; ++j) p.audio[s].push_back(audio_frame(i, s, j));
        f.packets.push_back(std::move(p));
    }
    return f;
}

std::vector<size_t> all_packets(const testpmp::File& file) {
    std::vector<size_t> all(file.packets.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

Outputs expected_outputs(const testpmp::File& f, const std::string& input, const std::vector<size_t>& written) {
    const bool aac = f.audio_format != 0;
    // At most ten tracks get files; streams from index ten on are expected to be dropped.
    const size_t tracks = std::min<size_t>(f.audio_stream_count, 10);
    Outputs out;
    Bytes& video = out[input + ".264"];
    std::vector<Bytes*> audio;
    for (size_t s = 0; s < tracks; ++s)
        audio.push_back(&out[input + "." + std::to_string(s) + (aac ? ".aac" : ".mp3")]);
    for (size_t i : written) {
        const testpmp::Packet& p = f.packets[i];
        const Bytes kept = kept_video(p.video);
        video.insert(video.end(), kept.begin(), kept.end());
        // Also bounded by the packet's own streams, so a declared count above them leaves empty
        // track files.
        for (size_t s = 0; s < tracks && s < p.audio.size(); ++s) {
            for (const Bytes& frame : p.audio[s]) {
                if (aac) {
                    if (frame.size() > 8184) continue;
                    // MPEG-2 ADTS, stereo; a rate without an index of its own gets 48000's.
                    const unsigned rate = testmedia::adts_rate_index(f.audio_rate).value_or(3);
                    const Bytes header = testmedia::adts_header(frame.size(), 1, rate, 2);
                    audio[s]->insert(audio[s]->end(), header.begin(), header.end());
                }
                audio[s]->insert(audio[s]->end(), frame.begin(), frame.end());
            }
        }
    }
    return out;
}

testproc::Options QuorvilTest::default_limits() {
    testproc::Options limits;
#ifndef TOVRANE_SANITIZED
    // Sanitized builds get no address-space limit.
    limits.address_space = uint64_t(256) << 20;
#endif
    return limits;
}

testproc::Result QuorvilTest::quorvil(const std::vector<std::string>& args, testproc::Options limits) {
    std::vector<std::string> argv = {QUORVIL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    limits.cwd = dir().path().string();
    // Lets a file size limit end in failed writes rather than the signal.
    limits.ignore_sigxfsz = true;
    // A run that hangs is killed, and fails its case instead of the whole suite.
    limits.timeout = std::chrono::seconds(30);
    return testproc::run(argv, limits);
}

std::string QuorvilTest::write(const std::string& name, const Bytes& bytes) {
    EXPECT_TRUE(testfile::write_file(dir() / name, bytes)) << name;
    return name;
}

Outputs QuorvilTest::outputs(const std::set<std::string>& inputs) const {
    Outputs found;
    for (const auto& entry : std::filesystem::directory_iterator(dir().path())) {
        const std::string name = entry.path().filename().string();
        if (inputs.count(name)) continue;
        // Entries that are not regular files, and files that fail to read, are listed with no
        // bytes, so they still take part in comparisons.
        found[name] = entry.is_regular_file() ? testfile::read_file<Bytes>(entry.path()).value_or(Bytes{}) : Bytes{};
    }
    return found;
}
