#include "h264_access_units.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "h264_configuration.h"
#include "h264_nal.h"
#include "h264_recovery_point.h"
#include "h264_slice.h"
#include "tool_error.h"

namespace outside {
namespace {

constexpr size_t READ_SIZE = 1 << 18;
constexpr size_t LENGTH_BYTES = 4;
// The bytes after a NAL header that the cut reads first_mb_in_slice from.
constexpr size_t MB_BYTES = 6;
// What the parser reads of a slice at most, for its header up to the
// reference picture marking.
constexpr size_t SLICE_HEADER_BYTES = 1000;

// first_mb_in_slice as the parser's cut reads it: from the bytes as they
// stand, one more at a time until the code ends inside them, at most six.
uint32_t raw_first_mb(const uint8_t* bytes) {
    uint64_t window = 0;
    for (size_t count = 1; count <= MB_BYTES; ++count) {
        window = window << 8 | bytes[count - 1];
        const int bits = static_cast<int>(8 * count);
        const int zeros = window == 0 ? bits : std::countl_zero(window) - (64 - bits);
        if (2 * zeros + 1 < bits || count == MB_BYTES) {
            const int used = std::min(zeros, 31);
            const int length = 2 * used + 1;
            const uint64_t code = length <= bits ? window >> (bits - length) : window << (length - bits);
            return static_cast<uint32_t>((code & ((uint64_t{1} << (used + 1)) - 1)) - 1);
        }
    }
    return 0;
}

bool starts_unit_after_slice(int type) {
    return type == NAL_SEI || type == NAL_SPS || type == NAL_PPS || type == NAL_AUD;
}

}  // namespace

AccessUnitReader::AccessUnitReader(const std::string& path)
    : path_(path), buffer_(READ_SIZE + AV_INPUT_BUFFER_PADDING_SIZE) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        throw ToolError("cannot open " + quoted(path) + ": " + std::strerror(errno));
    parser_.reset(av_parser_init(AV_CODEC_ID_H264));
    parser_context_.reset(avcodec_alloc_context3(nullptr));
    if (!parser_ || !parser_context_)
        throw std::bad_alloc();
    // Each call gets one whole access unit: the parser reads its headers only.
    parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
}

AccessUnitReader::~AccessUnitReader() {
    std::fclose(file_);
}

// Drops what comes before the current unit, then reads on. Positions in
// buffer_ move back by the bytes dropped, which it returns.
size_t AccessUnitReader::refill() {
    const size_t dropped = unit_begin_;
    if (dropped > 0) {
        std::memmove(buffer_.data(), buffer_.data() + dropped, filled_ - dropped);
        filled_ -= dropped;
        unit_begin_ = 0;
        for (Nal& nal : nals_)
            nal.begin -= dropped;
    }
    size_t capacity = buffer_.size() - AV_INPUT_BUFFER_PADDING_SIZE;
    if (capacity - filled_ < READ_SIZE / 2) {
        capacity *= 2;
        buffer_.resize(capacity + AV_INPUT_BUFFER_PADDING_SIZE);
    }
    const size_t got = std::fread(buffer_.data() + filled_, 1, capacity - filled_, file_);
    if (std::ferror(file_))
        throw ToolError("cannot read " + quoted(path_) + ": " + std::strerror(errno));
    file_ended_ = got == 0;
    filled_ += got;
    std::memset(buffer_.data() + filled_, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    return dropped;
}

bool AccessUnitReader::cut_unit() {
    nals_.clear();
    bool has_slice = false;
    uint32_t last_mb = 0;
    size_t scan = unit_begin_;
    size_t open = 0;  // header of the NAL unit being read, if is_open
    bool is_open = false;
    const auto close_nal = [&](size_t end) {
        if (!is_open)
            return;
        // Zero bytes before the next start code (a 4-byte start code or
        // trailing_zero_8bits) belong to no NAL unit.
        while (end > open && buffer_[end - 1] == 0)
            --end;
        if (end > open)
            nals_.push_back({buffer_[open] & 0x1f, open, end - open});
    };
    for (;;) {
        const uint8_t* const base = buffer_.data();
        const size_t header = static_cast<size_t>(after_start_code(base + scan, base + filled_) - base);
        if (header >= filled_ || (filled_ - header < 1 + MB_BYTES && !file_ended_)) {
            if (file_ended_) {
                close_nal(filled_);
                unit_end_ = filled_;
                return unit_end_ > unit_begin_;
            }
            // Look again from the last three bytes, where a start code may
            // end or run past the bytes read, or at the start code whose
            // header does.
            scan = header >= filled_ ? std::max(scan, filled_ >= 3 ? filled_ - 3 : 0) : header - 3;
            const size_t dropped = refill();
            scan -= dropped;
            if (is_open)
                open -= dropped;
            continue;
        }
        const int type = base[header] & 0x1f;
        bool cut = false;
        if (starts_unit_after_slice(type)) {
            cut = has_slice;
        } else if (type == NAL_SLICE || type == NAL_PARTITION_A || type == NAL_IDR_SLICE) {
            const uint32_t mb = raw_first_mb(base + header + 1);
            cut = has_slice && mb <= last_mb;
            has_slice = true;
            last_mb = mb;
        }
        close_nal(header - 3);
        if (cut) {
            unit_end_ = header - 3;
            return true;
        }
        open = header;
        is_open = true;
        scan = header;
    }
}

// The parser reads a unit's NAL units up to its first slice, and no more
// than SLICE_HEADER_BYTES of that: the rest of the unit is not given to it.
int AccessUnitReader::picture_order() {
    size_t end = unit_end_;
    for (const Nal& nal : nals_) {
        if (is_slice(nal.type)) {
            end = std::min(end, nal.begin + SLICE_HEADER_BYTES);
            break;
        }
    }
    uint8_t* output = nullptr;
    int output_size = 0;
    av_parser_parse2(parser_.get(), parser_context_.get(), &output, &output_size, buffer_.data() + unit_begin_,
                     static_cast<int>(end - unit_begin_), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    return parser_->output_picture_number;
}

bool AccessUnitReader::is_configured_set(const uint8_t* nal, size_t size) const {
    for (const std::vector<uint8_t>& set : configured_sets_)
        if (set.size() == size && std::memcmp(set.data(), nal, size) == 0)
            return true;
    return false;
}

AccessUnitReader::UnitKind AccessUnitReader::classify() const {
    UnitKind kind;
    std::optional<Slice> previous;
    int headers = 0;
    for (const Nal& nal : nals_) {
        kind.has_slice = kind.has_slice || is_slice(nal.type);
        kind.idr = kind.idr || nal.type == NAL_IDR_SLICE;
        // Partitions B and C carry no slice header; A does.
        if (nal.type != NAL_SLICE && nal.type != NAL_PARTITION_A && nal.type != NAL_IDR_SLICE)
            continue;
        const std::optional<Slice> slice = read_slice(data(nal), nal.size);
        kind.intra_only = kind.intra_only && slice && is_intra_slice(slice->type);
        if (headers++ > 0)
            kind.one_picture = kind.one_picture && previous && slice && continues_picture(*previous, *slice);
        previous = slice;
    }
    return kind;
}

void AccessUnitReader::take_configuration() {
    for (const Nal& nal : nals_) {
        if ((nal.type != NAL_SPS && nal.type != NAL_PPS) || is_configured_set(data(nal), nal.size))
            continue;
        configured_sets_.emplace_back(data(nal), data(nal) + nal.size);
        (nal.type == NAL_SPS ? has_sps_ : has_pps_) = true;
    }
}

// Whether an SEI before the first slice holds a recovery point.
bool AccessUnitReader::has_recovery_point_sei() const {
    for (const Nal& nal : nals_) {
        if (is_slice(nal.type))
            return false;
        if (nal.type == NAL_SEI && has_recovery_point(data(nal), nal.size))
            return true;
    }
    return false;
}

// FFmpeg's extract_extradata (with remove) and filter_units take every SPS and
// PPS out of the samples. Here only exact copies of the configuration's sets
// go: a parameter set that changes mid-stream stays in its sample, so a
// decoder that starts from the configuration still sees the new one.
void AccessUnitReader::build_sample(bool mark_recovery_point, std::vector<uint8_t>& sample) const {
    const auto kept = [&](const Nal& nal) {
        const bool parameter_set = nal.type == NAL_SPS || nal.type == NAL_PPS;
        return nal.type != NAL_AUD && !(parameter_set && is_configured_set(data(nal), nal.size));
    };
    const std::span<const uint8_t> mark = recovery_point_sei();
    size_t size = mark_recovery_point ? LENGTH_BYTES + mark.size() : 0;
    for (const Nal& nal : nals_)
        if (kept(nal))
            size += LENGTH_BYTES + nal.size;
    sample.resize(size);
    uint8_t* out = sample.data();
    const auto put = [&](const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < LENGTH_BYTES; ++i)
            *out++ = static_cast<uint8_t>(count >> (8 * (LENGTH_BYTES - 1 - i)));
        out = std::copy(bytes, bytes + count, out);
    };
    for (const Nal& nal : nals_) {
        if (mark_recovery_point && is_slice(nal.type)) {
            put(mark.data(), mark.size());
            mark_recovery_point = false;
        }
        if (kept(nal))
            put(data(nal), nal.size);
    }
}

bool AccessUnitReader::next(AccessUnit& unit) {
    UnitKind kind;
    // Units without a picture (stray bytes, a lone end of stream) are no samples.
    do {
        unit_begin_ = unit_end_;
        if (!cut_unit())
            return false;
        if (first_unit_)
            take_configuration();
        kind = classify();
    } while (!kind.has_slice);

    // The cut goes by the slice headers, so a damaged header can join a
    // picture to the one before: fail rather than lose it.
    if (!kind.one_picture)
        throw ToolError(quoted(path_) + " has a damaged slice header in picture " + std::to_string(units_ + 1) +
                        " (decode order)");
    ++units_;
    if (first_unit_) {
        if (!has_sps_ || !has_pps_)
            throw ToolError(quoted(path_) + " is not an H.264 stream with SPS and PPS at its start");
        first_unit_bytes_.assign(buffer_.data() + unit_begin_, buffer_.data() + unit_end_);
        configuration_ = avc_configuration(configured_sets_);
        first_unit_ = false;
    }

    unit.idr = kind.idr;
    // A picture of I slices refers to no other: decoding can start there
    // (an open GOP's leading pictures aside), so players may seek there.
    unit.sync = kind.idr || kind.intra_only;
    unit.picture_order = picture_order();
    // Readers take a sync sample other than an IDR picture only with a
    // recovery point SEI, which a splitter that removes SEI units has lost.
    build_sample(unit.sync && !unit.idr && !has_recovery_point_sei(), unit.sample);
    return true;
}

}  // namespace outside
