#pragma once
// The texts of the differences the check finds, as the system shows them.

#include <cstdint>
#include <string>

namespace mp4check {

inline std::string video_frame_differs(uint64_t frame) { return "第 " + std::to_string(frame) + " 帧视频不同"; }
inline std::string audio_frame_differs(uint32_t stream, uint64_t frame) {
    return "音频流 " + std::to_string(stream) + " 第 " + std::to_string(frame) + " 帧不同";
}
inline std::string audio_stream_missing(uint32_t stream) { return "缺少音频流 " + std::to_string(stream); }
inline const char* const VIDEO_FRAME_COUNT_DIFFERS = "视频帧数不同";

}  // namespace mp4check
