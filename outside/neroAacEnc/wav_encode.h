#pragma once
// A WAV file into one AAC-LC track: whole, or cut into segments (segment_plan.h)
// that encoders take side by side on threads of their own, each reading its
// part of the file through a reader of its own. The packets kept are those
// one whole encode would give, at the same times and of the same durations,
// so the track has the same samples, priming and edit list.

#include <cstdint>
#include <string>

#include "mp4_output.h"
#include "wav_reader.h"

namespace outside {

// Encodes WAV, the file at IN, at BIT_RATE bit/s with at most THREADS
// encoders into a new track of OUTPUT, whose header this writes; the first
// segment is read through WAV, each other one through a reader of its own.
// Throws ToolError on any encoder's failure, once every thread has ended.
void encode_wav(WavReader& wav, const std::string& in, int64_t bit_rate, int threads, Mp4Output& output);

}  // namespace outside
