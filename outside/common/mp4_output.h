#pragma once
// An MP4 file being written with libavformat's MP4 muxer into a part file:
// the index (moov) before the media data, and one enabled track of each
// kind, the first, with every audio track in one alternate group.

#include <string>

#include "av_handles.h"
#include "descriptor_io.h"
#include "part_file.h"

namespace outside {

class Mp4Output {
public:
    // Writes into FILE with the muxer FORMAT ("mp4", or "ipod" for an M4A
    // audio file); messages call the file NAME.
    Mp4Output(const PartFile& file, const std::string& name, const char* format);
    ~Mp4Output();
    Mp4Output(const Mp4Output&) = delete;
    Mp4Output& operator=(const Mp4Output&) = delete;

    AVStream* add_stream();
    void write_header();
    // Writes PACKET (timestamps in packet->time_base) and takes its data.
    void write(AVPacket* packet);
    // Finishes the file; throws ToolError on any write error.
    void finish();

private:
    static int open_for_reading(AVFormatContext* context, AVIOContext** pb, const char* url, int flags,
                                AVDictionary** options);
    static int close_reading(AVFormatContext* context, AVIOContext* pb);
    void check_written(int result);

    std::string name_;
    int fd_;
    DescriptorIo io_;
    AVFormatContext* context_ = nullptr;
};

}  // namespace outside
