#pragma once
// The threads each AAC encoder may take, so that the encoders running at
// once share the CPUs: told to the encoder in TOVRANE_ENCODER_THREADS. The
// user's own TOVRANE_ENCODER_THREADS (1 to 64) caps it: 1 turns the
// encoder's segments off.

#include <atomic>
#include <string>

namespace tovrane {

inline constexpr const char* ENCODER_THREADS_VARIABLE = "TOVRANE_ENCODER_THREADS";
inline constexpr int MOST_ENCODER_THREADS = 64;

// The encodes a file that has begun will still run, counted from its start
// (as its header says, then as its split found) until each has ended: files
// of a batch begin side by side and reach their encodes at about one time,
// so the first to get there must not take every CPU.
class TEncodesAhead {
public:
    TEncodesAhead() = default;
    ~TEncodesAhead();
    TEncodesAhead(const TEncodesAhead&) = delete;
    TEncodesAhead& operator=(const TEncodesAhead&) = delete;

    // The file has count encodes ahead from now (0: none).
    void Expect(int count);
    // One of them has ended, done or failed. From any of the file's threads.
    void OneEnded();

private:
    std::atomic<int> left_{0};
};

// One encoder counted as running from construction to destruction.
class TEncoderRun {
public:
    TEncoderRun();
    ~TEncoderRun();
    TEncoderRun(const TEncoderRun&) = delete;
    TEncoderRun& operator=(const TEncoderRun&) = delete;

    // CpuCount() divided among the encoders running as this one started
    // (itself too) or, where they are more, the encodes ahead of the files
    // begun, at least 1 and at most 64 or the user's cap.
    int Threads() const { return threads_; }
    // "TOVRANE_ENCODER_THREADS=N", for the encoder's environment.
    std::string Environment() const;

private:
    int threads_;
};

}  // namespace tovrane
