// neroAacEnc_SSE2: AAC-LC at the bit rate asked for, as long as the WAV.

#include <gtest/gtest.h>

#include <string>

#include "ffprobe.h"
#include "media.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tools.h"

namespace outside_test {
namespace {

// One encode to check: `what` names the test through PrintTo and the instantiation's name
// generator, while rate and channels shape the WAV and must come back unchanged from ffprobe.
struct EncodeCase {
    const char* what;
    int rate;
    int channels;
    const char* codec;  // empty: the WAV comes from lame --decode
    // Handed to -br and then checked against the measured stream bit rate within 15%: for 128000,
    // anything from 108800 to 147200 passes.
    int bit_rate;
};

// gtest prints a parameter through this in failure messages, so a failing case shows its short
// name and not the struct's raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* out) {
    *out << c.what;
}

class NeroAacEnc : public testing::TestWithParam<EncodeCase> {};

TEST_P(NeroAacEnc, EncodesAacLcAtTheRateForTheWavsDuration) {
    const EncodeCase& c = GetParam();
    testproc::TempDir dir;
    const std::string wav = (dir / "in.wav").string();
    const std::string m4a = (dir / "out.m4a").string();
    const double seconds = 3.0;
    // A non-empty codec name picks make_wav with that sample format; otherwise the WAV is decoded
    // by lame.
    if (*c.codec)
        make_wav(wav, seconds, c.rate, c.channels, c.codec);
    else
        make_lame_wav(wav, seconds, c.rate, c.channels);

    const testproc::Result result =
        testproc::run({NERO_AAC_ENC, "-br", std::to_string(c.bit_rate), "-if", wav, "-of", m4a}, UNDER_TEST);
    ASSERT_EQ(result.exit_status, 0) << result.out;
    // The encoder must print nothing on success.
    EXPECT_EQ(result.out, "");

    // Only the first audio stream is read; the first entry holds the fields asked for.
    const testproc::ProbeEntries values =
        testproc::probe(FFPROBE, m4a, "stream=codec_name,profile,sample_rate,channels,duration,bit_rate", "a:0").at(0);
    EXPECT_EQ(values.at("codec_name"), "aac");
    EXPECT_EQ(values.at("profile"), "LC");
    EXPECT_EQ(std::stoi(values.at("sample_rate")), c.rate);
    EXPECT_EQ(std::stoi(values.at("channels")), c.channels);
    // The duration is compared with the WAV's own as ffprobe reads it, not with the 3 s asked for:
    // a WAV read as 3.000 s allows 2.950 to 3.050 s.
    EXPECT_NEAR(std::stod(values.at("duration")), testproc::stream_number(FFPROBE, wav, "a:0", "duration"), 0.050);
    EXPECT_NEAR(std::stod(values.at("bit_rate")), c.bit_rate, 0.15 * c.bit_rate);
    // The folder must hold just the input and the output afterwards, with no temporary or partial
    // file left behind.
    EXPECT_EQ(names_in(dir.path().string()), (std::vector<std::string>{"in.wav", "out.m4a"}));
}

// Each case's `what` becomes the test name, so the names must differ and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, NeroAacEnc,
                         testing::Values(EncodeCase{"stereo_128000", 44100, 2, "", 128000},
                                         EncodeCase{"stereo_192000", 44100, 2, "", 192000},
                                         EncodeCase{"stereo_256000", 44100, 2, "", 256000},
                                         EncodeCase{"mono", 44100, 1, "", 128000},
                                         EncodeCase{"48kHz", 48000, 2, "", 192000},
                                         EncodeCase{"8bit_22kHz_mono", 22050, 1, "pcm_u8", 64000},
                                         EncodeCase{"24bit", 44100, 2, "pcm_s24le", 128000},
                                         EncodeCase{"32bit_48kHz_mono", 48000, 1, "pcm_s32le", 128000},
                                         EncodeCase{"float", 44100, 2, "pcm_f32le", 128000}),
                         [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.what; });

// The same 16-bit samples in each wider format the encoder takes: the very
// same AAC, so every format is read at its own scale and byte order.
TEST(NeroAacEnc, WiderSampleFormatsGiveTheAacOf16Bits) {
    testproc::TempDir dir;
    const std::string source = (dir / "s16.wav").string();
    make_wav(source, 1.0, 44100, 2, "pcm_s16le");
    // EXPECT rather than ASSERT, so a failing format still returns checksums and the loop goes on
    // to the next format.
    const auto encoded = [&](const std::string& wav) {
        const std::string m4a = wav + ".m4a";
        const testproc::Result result =
            testproc::run({NERO_AAC_ENC, "-br", "128000", "-if", wav, "-of", m4a}, UNDER_TEST);
        EXPECT_EQ(result.exit_status, 0) << wav << ": " << result.out;
        return packet_checksums(m4a, "0:a:0");
    };
    // The 16-bit encode is the reference that each wider format must match packet for packet.
    const std::string expected = encoded(source);
    for (const char* codec : {"pcm_s24le", "pcm_s32le", "pcm_f32le"}) {
        const std::string wav = (dir / (std::string(codec) + ".wav")).string();
        // FFmpeg widens the same 16-bit samples into each format, so only the scale and layout of
        // the values change.
        EXPECT_EQ(testproc::run({FFMPEG, "-nostdin", "-loglevel", "error", "-i", source, "-c:a", codec, wav}).exit_status,
                  0);
        EXPECT_EQ(encoded(wav), expected) << codec;
    }
}

}  // namespace
}  // namespace outside_test
