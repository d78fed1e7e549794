#pragma once
// An MP4 file being written with libavformat's MP4 muxer.

#include <string>

#include "av_handles.h"

namespace outside {

class Mp4Output {
public:
    // Writes PATH with the muxer FORMAT ("mp4", or "ipod" for an M4A audio
    // file); messages call the file NAME.
    Mp4Output(const std::string& path, const std::string& name, const char* format);
    ~Mp4Output();
    Mp4Output(const Mp4Output&) = delete;
    Mp4Output& operator=(const Mp4Output&) = delete;

    AVStream* add_stream();
    void write_header();
    // Writes PACKET (timestamps in packet->time_base) and takes its data.
    void write(AVPacket* packet);
    // Finishes and closes the file; throws ToolError on any write error.
    void finish();

    AVFormatContext* context() { return context_; }

private:
    std::string name_;
    AVFormatContext* context_ = nullptr;
};

}  // namespace outside
