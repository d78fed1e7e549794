#pragma once
// An MP4 file being written with libavformat's MP4 muxer into a part file:
// the index (moov) before the media data, and one enabled track of each
// kind, the first, with every audio track in one alternate group. An MP3
// track's sample entry gets its channel count.
//
// The index goes into space reserved for it after the file type box when
// the number of samples is known beforehand, so the media data is written
// once; otherwise it is moved to the front at the end, which writes the
// media data a second time.

#include <cstdint>
#include <optional>
#include <string>

#include "av_handles.h"
#include "descriptor_io.h"
#include "part_file.h"
#include "tool_error.h"

namespace outside {

// The index did not fit into the space reserved for it: the file is to be
// written again without a reserve.
class IndexReserveShort : public ToolError {
public:
    IndexReserveShort() : ToolError("the space reserved for the index is too small") {}
};

class Mp4Output {
public:
    // Writes into FILE with the muxer FORMAT ("mp4", or "ipod" for an M4A
    // audio file); messages call the file NAME.
    Mp4Output(const PartFile& file, const std::string& name, const char* format);
    ~Mp4Output();
    Mp4Output(const Mp4Output&) = delete;
    Mp4Output& operator=(const Mp4Output&) = delete;

    AVStream* add_stream();
    // SAMPLES: how many the streams will hold in all, when known beforehand.
    void write_header(std::optional<int64_t> samples = {});
    // Writes PACKET (timestamps in packet->time_base), in decode order
    // across the streams, and takes its data.
    void write(AVPacket* packet);
    // Finishes the file; throws ToolError on any write error, and
    // IndexReserveShort when the streams held more than the reserve allowed for.
    void finish();

private:
    static int open_for_reading(AVFormatContext* context, AVIOContext** pb, const char* url, int flags,
                                AVDictionary** options);
    static int close_reading(AVFormatContext* context, AVIOContext* pb);
    void check_written(int result);
    int64_t index_reserve(int64_t samples) const;
    void write_mp3_channel_counts();

    std::string name_;
    int fd_;
    DescriptorIo io_;
    AVFormatContext* context_ = nullptr;
    bool reserved_ = false;
};

}  // namespace outside
