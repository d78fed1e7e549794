#pragma once
// Access units of a raw H.264 stream, in decode order. The stream is cut
// where libavcodec's H.264 parser cuts it (before an SEI, SPS, PPS or
// delimiter that follows a slice, and before a slice whose first macroblock
// is not after the previous slice's); the parser then only reads each
// unit's headers for its picture order. The parameter sets of the first
// access unit become the track's configuration; copies of them are left
// out of the samples, as are access unit delimiters. Samples are as MP4
// stores them: each NAL unit after its length in 4 bytes.

#include <cstdio>
#include <string>
#include <vector>

#include "av_handles.h"

namespace outside {

struct AccessUnit {
    // NAL units with 4-byte lengths, without the configuration's parameter
    // sets; a sync picture other than IDR with a recovery point SEI. Written
    // over, so that a unit used again keeps its allocation.
    std::vector<uint8_t> sample;
    bool idr = false;
    bool sync = false;        // IDR, or only I and SI slices
    int picture_order = 0;    // restarts at every IDR picture
};

class AccessUnitReader {
public:
    // Throws ToolError if PATH cannot be opened.
    explicit AccessUnitReader(const std::string& path);
    ~AccessUnitReader();
    AccessUnitReader(const AccessUnitReader&) = delete;
    AccessUnitReader& operator=(const AccessUnitReader&) = delete;

    // The next access unit that holds a picture; false at the end. Throws
    // ToolError when a unit holds slices that cannot all be of one picture.
    bool next(AccessUnit& unit);
    // The configuration record (avcC) of the first access unit's SPS and PPS.
    const std::vector<uint8_t>& configuration() const { return configuration_; }
    // The first access unit with a picture, as it stands in the stream.
    const std::vector<uint8_t>& first_unit() const { return first_unit_bytes_; }

private:
    struct Nal {
        int type;
        size_t begin;  // position in buffer_ of its header byte
        size_t size;
    };
    // What a unit holds, by its slices.
    struct UnitKind {
        bool has_slice = false;
        bool idr = false;
        bool intra_only = true;   // only I and SI slices
        bool one_picture = true;  // every slice continues the picture of the one before
    };

    // Finds the end of the unit that starts at unit_begin_ and its NAL
    // units; false when the stream has no byte left.
    bool cut_unit();
    size_t refill();
    const uint8_t* data(const Nal& nal) const { return buffer_.data() + nal.begin; }
    UnitKind classify() const;
    int picture_order();
    // The first unit's SPS and PPS become the configuration.
    void take_configuration();
    bool has_recovery_point_sei() const;
    // Writes into SAMPLE the unit without delimiters and without copies of
    // the configuration's sets, with a recovery point SEI if MARK_RECOVERY_POINT.
    void build_sample(bool mark_recovery_point, std::vector<uint8_t>& sample) const;
    bool is_configured_set(const uint8_t* nal, size_t size) const;

    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> buffer_;
    size_t filled_ = 0;       // bytes of buffer_ read from the file
    bool file_ended_ = false;
    size_t unit_begin_ = 0;   // the current unit, as positions in buffer_
    size_t unit_end_ = 0;
    std::vector<Nal> nals_;   // of the current unit
    bool first_unit_ = true;
    Parser parser_;
    CodecContext parser_context_;
    std::vector<uint8_t> configuration_;
    std::vector<std::vector<uint8_t>> configured_sets_;
    bool has_sps_ = false;
    bool has_pps_ = false;
    std::vector<uint8_t> first_unit_bytes_;
    int64_t units_ = 0;  // handed out so far
};

}  // namespace outside
