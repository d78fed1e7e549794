#pragma once
// Access units of a raw H.264 stream, in decode order, cut by libavcodec's
// H.264 parser. The parameter sets of the first access unit become the
// track's configuration; copies of them are left out of the samples, as are
// access unit delimiters.

#include <cstdio>
#include <string>
#include <vector>

#include "av_handles.h"

namespace outside {

struct AccessUnit {
    Packet sample;            // Annex B, without the configuration's parameter sets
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
    // The configuration: each SPS and PPS of the first access unit, as Annex B.
    const std::vector<uint8_t>& parameter_sets() const { return parameter_sets_; }
    // The first access unit with a picture, as it stands in the stream.
    const std::vector<uint8_t>& first_unit() const { return first_unit_bytes_; }

private:
    struct Nal {
        int type;
        const uint8_t* data;
        size_t size;
    };
    // What a unit holds, by its slices.
    struct UnitKind {
        bool has_slice = false;
        bool idr = false;
        bool intra_only = true;   // only I and SI slices
        bool one_picture = true;  // every slice continues the picture of the one before
    };

    bool next_parsed(const uint8_t*& data, int& size);
    static std::vector<Nal> split_units(const uint8_t* data, size_t size);
    static UnitKind classify(const std::vector<Nal>& nals);
    // The first unit's SPS and PPS become the configuration.
    void take_configuration(const std::vector<Nal>& nals);
    // The sample: the unit without delimiters and without copies of the configuration's sets.
    std::vector<uint8_t> strip(const std::vector<Nal>& nals) const;
    void refill();
    bool is_configured_set(const uint8_t* nal, size_t size) const;

    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> buffer_;
    size_t buffer_used_ = 0;
    size_t buffer_filled_ = 0;
    bool file_ended_ = false;
    bool first_unit_ = true;
    Parser parser_;
    CodecContext parser_context_;
    std::vector<uint8_t> parameter_sets_;
    std::vector<std::vector<uint8_t>> configured_sets_;
    bool has_sps_ = false;
    bool has_pps_ = false;
    std::vector<uint8_t> first_unit_bytes_;
    int64_t units_ = 0;  // handed out so far
};

}  // namespace outside
