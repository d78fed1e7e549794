/*
 * Measures how far a decoding strays from its source. decode_f32 has ffmpeg write a file's first
 * audio track as raw f32le. window_errors reads source and decoding in step, one window at a time,
 * summing squared error and squared signal for each window. snr_db reduces those sums to one
 * figure for the whole stream, and worst_window_ratio compares the windows against those of a
 * reference decoding.
 */
#include "decoded_error.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <stdexcept>

#include "run_process.h"
#include "tools.h"

namespace outside_test {

double WindowErrors::snr_db() const {
    const double noise = std::accumulate(error.begin(), error.end(), 0.0);
    const double power = std::accumulate(signal.begin(), signal.end(), 0.0);
    // Example: a power of 100 against a noise of 1 gives 20 dB; zero noise gives infinity.
    return 10 * std::log10(power / noise);
}

double worst_window_ratio(const WindowErrors& reference, const WindowErrors& other) {
    // A power ratio: 1e-4 is 40 dB below the signal.
    constexpr double FLOOR = 1e-4;  // -40 dB
    double worst = 0;
    // Only windows present in both decodings are compared.
    for (size_t i = 0; i < reference.error.size() && i < other.error.size(); ++i) {
        // Example: a reference error of 0 with a signal of 1e6 gives a base of 100; an error of
        // 400 in OTHER then gives sqrt(4) = 2.
        const double base = std::max(reference.error[i], reference.signal[i] * FLOOR);
        if (base > 0)
            worst = std::max(worst, std::sqrt(other.error[i] / base));
        else if (other.error[i] > 0)
            return INFINITY;
    }
    return worst;
}

WindowErrors window_errors(const std::string& source, const std::string& decoded, int channels) {
    std::ifstream a(source, std::ios::binary), b(decoded, std::ios::binary);
    if (!a || !b)
        throw std::runtime_error("cannot read " + source + " or " + decoded);
    const size_t count = static_cast<size_t>(ERROR_WINDOW) * channels;
    std::vector<float> x(count), y(count);
    WindowErrors windows;
    for (;;) {
        a.read(reinterpret_cast<char*>(x.data()), static_cast<std::streamsize>(count * sizeof(float)));
        b.read(reinterpret_cast<char*>(y.data()), static_cast<std::streamsize>(count * sizeof(float)));
        // The last window may be short, and the shorter read wins, so windows stop where either
        // file ends. got counts floats over all channels.
        const size_t got = static_cast<size_t>(std::min(a.gcount(), b.gcount())) / sizeof(float);
        if (got == 0)
            return windows;
        double error = 0, signal = 0;
        for (size_t i = 0; i < got; ++i) {
            error += (double(y[i]) - x[i]) * (double(y[i]) - x[i]);
            signal += double(x[i]) * x[i];
        }
        windows.error.push_back(error);
        windows.signal.push_back(signal);
    }
}

uintmax_t decode_f32(const std::string& path, const std::string& raw) {
    const testproc::Result result =
        testproc::run({FFMPEG, "-nostdin", "-loglevel", "error", "-y", "-i", path, "-map", "0:a:0", "-f", "f32le", "-c:a",
                       "pcm_f32le", raw});
    if (result.exit_status != 0)
        throw std::runtime_error("ffmpeg cannot decode " + path);
    return std::filesystem::file_size(raw);
}

}  // namespace outside_test
