#pragma once
// A raw H.264 stream as a new video track: one sample per access unit in
// decode order, decode times from the frame rate, display times from the
// picture order, IDR pictures and pictures of I or SI slices only as sync
// samples, the latter with a recovery point SEI.

#include <deque>
#include <string>
#include <vector>

#include "display_order.h"
#include "h264_access_units.h"
#include "mp4_output.h"
#include "track_source.h"

namespace outside {

class H264Source : public TrackSource {
public:
    H264Source(const std::string& path, AVRational frame_rate, Mp4Output& output);
    bool next(AVPacket* packet) override;
    int64_t count_samples() override;

private:
    void read_unit();

    std::string path_;
    AVRational frame_time_;  // one frame
    int stream_index_ = 0;
    int64_t reorder_delay_ = 0;  // frames between decode and display of the first picture
    AccessUnitReader reader_;
    DisplayOrder order_;
    std::deque<AccessUnit> waiting_;  // read, not yet handed out, in decode order
    AccessUnit lent_;                  // the one handed out last, whose sample the packet holds
    std::vector<AccessUnit> spare_;    // handed out before, for their allocations
    int64_t handed_out_ = 0;
    bool ended_ = false;
};

}  // namespace outside
