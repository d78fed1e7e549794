#pragma once
// The threads each AAC encoder may take, so that the encoders running at
// once share the CPUs: told to the encoder in TOVRANE_ENCODER_THREADS. The
// user's own TOVRANE_ENCODER_THREADS (1 to 64) caps it: 1 turns the
// encoder's segments off.

#include <string>

namespace tovrane {

inline constexpr const char* ENCODER_THREADS_VARIABLE = "TOVRANE_ENCODER_THREADS";
inline constexpr int MOST_ENCODER_THREADS = 64;

// One encoder counted as running from construction to destruction.
class TEncoderRun {
public:
    TEncoderRun();
    ~TEncoderRun();
    TEncoderRun(const TEncoderRun&) = delete;
    TEncoderRun& operator=(const TEncoderRun&) = delete;

    // CpuCount() divided among the encoders running as this one started
    // (itself too), at least 1 and at most 64 or the user's cap.
    int Threads() const { return threads_; }
    // "TOVRANE_ENCODER_THREADS=N", for the encoder's environment.
    std::string Environment() const;

private:
    int threads_;
};

}  // namespace tovrane
