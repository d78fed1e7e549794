#pragma once
// What ffmpeg decodes from a media file, for frame-by-frame comparisons.

#include <string>
#include <vector>

namespace testproc {

// The MD5 of every frame that `ffmpeg` decodes from stream `map` ("0:v:0",
// "0:a") of `file`, in output order; frames are passed through as they come.
// Throws when ffmpeg fails.
std::vector<std::string> decoded_frame_md5s(const std::string& ffmpeg, const std::string& file,
                                            const std::string& map);

// The samples that `ffmpeg` decodes from audio stream `map` of `file`, as
// interleaved 16-bit little-endian PCM. Throws when ffmpeg fails.
std::string decoded_pcm(const std::string& ffmpeg, const std::string& file, const std::string& map);

// The display time in seconds of the first frame ffmpeg decodes after a
// key-frame seek to `seconds` in `file`; -1 when it decodes none.
double first_frame_after_seek(const std::string& ffmpeg, const std::string& file, double seconds);

}  // namespace testproc
