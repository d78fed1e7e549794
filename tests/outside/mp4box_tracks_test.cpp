// MP4Box adding audio to an existing MP4: the tracks so far are copied
// unchanged, the new track comes after them.

#include <gtest/gtest.h>

#include "decoded_frames.h"
#include "media.h"
#include "temp_dir.h"
#include "tools.h"

namespace outside_test {
namespace {

void add(const std::string& input, const std::string& out) {
    const ToolRun result = run_tool({MP4BOX, "-fps", "23.976", "-add", input, out});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

TEST(MP4BoxTracks, AddsTwoAdtsStreamsAndAnM4aAfterTheVideo) {
    testproc::TempDir dir;
    const std::string video = (dir / "v.264").string();
    const std::string adts0 = (dir / "a0.aac").string();
    const std::string adts1 = (dir / "a1.aac").string();
    const std::string m4a = (dir / "m.m4a").string();
    const std::string out = (dir / "out.mp4").string();
    make_h264(video, 2.0);
    make_adts(adts0, 2.0, 44100, 2);
    make_adts(adts1, 1.5, 48000, 1);
    make_m4a(m4a, 2.0);

    // Each track's packets (times, sizes, data) as first written.
    std::vector<std::string> packets;
    const std::vector<std::string> inputs = {video, adts0, adts1, m4a};
    for (size_t track = 0; track < inputs.size(); ++track) {
        ASSERT_NO_FATAL_FAILURE(add(inputs[track], out));
        packets.push_back(packet_checksums(out, "0:" + std::to_string(track)));
        for (size_t earlier = 0; earlier < track; ++earlier)
            EXPECT_EQ(packet_checksums(out, "0:" + std::to_string(earlier)), packets[earlier])
                << "track " << earlier << " changed when track " << track << " was added";
    }

    EXPECT_EQ(output_of({FFPROBE, "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", out}),
              "video\naudio\naudio\naudio\n");

    // An ADTS stream's frames decode to the same samples from the MP4, and
    // its track lasts as long as its frames.
    const struct {
        const std::string& adts;
        const char* map;
        int rate;
    } adts_tracks[] = {{adts0, "0:1", 44100}, {adts1, "0:2", 48000}};
    for (const auto& track : adts_tracks) {
        EXPECT_EQ(testproc::decoded_frame_md5s(FFMPEG, out, track.map), testproc::decoded_frame_md5s(FFMPEG, track.adts, "0:a:0")) << track.adts;
        const double frame = 1024.0 / track.rate;
        const double frames = probe_number(track.adts, "a:0", "nb_read_packets");
        EXPECT_NEAR(probe_number(out, track.map + 2, "duration"), frames * frame, frame) << track.adts;
        EXPECT_EQ(probe_number(out, track.map + 2, "sample_rate"), track.rate);
    }
    EXPECT_NEAR(probe_number(out, "3", "duration"), probe_number(m4a, "a:0", "duration"), 1024.0 / 44100);
    EXPECT_EQ(packet_checksums(out, "0:3"), packet_checksums(m4a, "0:0"));
}

TEST(MP4BoxTracks, StartsAnAudioOnlyFileFromAdts) {
    testproc::TempDir dir;
    const std::string adts = (dir / "a.aac").string();
    const std::string out = (dir / "a.mp4").string();
    make_adts(adts, 1.0, 22050, 2);
    ASSERT_NO_FATAL_FAILURE(add(adts, out));
    EXPECT_EQ(output_of({FFPROBE, "-v", "error", "-show_entries", "stream=codec_type,profile,sample_rate,channels",
                         "-of", "csv=p=0", out}),
              "LC,audio,22050,2\n");
    EXPECT_EQ(testproc::decoded_frame_md5s(FFMPEG, out, "0:a:0"), testproc::decoded_frame_md5s(FFMPEG, adts, "0:a:0"));
}

}  // namespace
}  // namespace outside_test
