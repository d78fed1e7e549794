#include "samples.h"

#include <algorithm>

namespace mp4check {

namespace {
constexpr size_t TABLE_WINDOW = 16 * 1024;
}

// The window holds no more than the table.
TableReader::TableReader(int fd, uint64_t file_size, const Table& table)
    : table_(table),
      window_(fd, file_size, static_cast<size_t>(std::clamp<uint64_t>(table.available * table.entry_size, 1, TABLE_WINDOW))) {}

const uint8_t* TableReader::entry(uint64_t index) {
    if (index >= table_.available) return nullptr;
    const std::span<const uint8_t> e = window_.view(table_.offset + index * table_.entry_size, table_.entry_size);
    return e.size() == table_.entry_size ? e.data() : nullptr;
}

SampleCursor::SampleCursor(int fd, uint64_t file_size, const Track& track, const Mp4File& mp4)
    : mp4_(mp4),
      constant_size_(track.constant_size),
      count_(track.sample_count),
      sizes_(fd, file_size, track.sizes),
      chunk_offsets_(fd, file_size, track.chunk_offsets),
      chunks_(fd, file_size, track.chunks),
      times_(fd, file_size, track.times),
      composition_(fd, file_size, track.composition),
      sync_(fd, file_size, track.sync),
      wide_offsets_(track.chunk_offsets.entry_size == 8),
      has_composition_(track.composition.present),
      has_sync_(track.sync.present) {}

// On to the next chunk that holds samples, by stsc's runs (first chunks
// 1-based and rising).
bool SampleCursor::next_chunk() {
    for (;;) {
        const uint8_t* run = chunks_.entry(chunk_entry_);
        if (!run || be32(run) > chunk_ + 1) return false;
        const uint8_t* following = chunks_.entry(chunk_entry_ + 1);
        if (following && be32(following) <= chunk_ + 1) {
            if (be32(following) <= be32(run)) return false;
            ++chunk_entry_;
            continue;
        }
        const uint8_t* offset = chunk_offsets_.entry(chunk_);
        if (!offset) return false;
        ++chunk_;
        left_in_chunk_ = be32(run + 4);
        position_ = wide_offsets_ ? be64(offset) : be32(offset);
        if (left_in_chunk_ > 0) return true;
    }
}

bool SampleCursor::next_time(uint64_t& delta) {
    while (time_left_ == 0) {
        const uint8_t* run = times_.entry(time_entry_++);
        if (!run) return false;
        time_left_ = be32(run);
        time_delta_ = be32(run + 4);
    }
    --time_left_;
    delta = time_delta_;
    return true;
}

bool SampleCursor::next_composition(int64_t& offset) {
    while (composition_left_ == 0) {
        const uint8_t* run = composition_.entry(composition_entry_++);
        if (!run) return false;
        composition_left_ = be32(run);
        // Version 0 offsets are unsigned, yet writers put negative ones there too.
        composition_offset_ = static_cast<int32_t>(be32(run + 4));
    }
    --composition_left_;
    offset = composition_offset_;
    return true;
}

SampleCursor::Step SampleCursor::next(Sample& sample) {
    if (index_ >= count_) return Step::End;
    uint32_t size = constant_size_;
    if (size == 0) {
        const uint8_t* entry = sizes_.entry(index_);
        if (!entry) return Step::Broken;
        size = be32(entry);
    }
    if (left_in_chunk_ == 0 && !next_chunk()) return Step::Broken;
    uint64_t delta = 0;
    if (!next_time(delta)) return Step::Broken;
    int64_t offset = 0;
    if (has_composition_ && !next_composition(offset)) return Step::Broken;
    if (!mp4_.in_media_data(position_, size)) return Step::Broken;

    sample.offset = position_;
    sample.size = size;
    sample.decode_time = decode_time_;
    sample.composition_time = static_cast<int64_t>(decode_time_) + offset;
    sample.sync = !has_sync_;
    if (has_sync_) {
        // stss lists 1-based sample numbers, rising.
        const uint8_t* entry;
        while ((entry = sync_.entry(sync_entry_)) && be32(entry) < index_ + 1) ++sync_entry_;
        sample.sync = entry && be32(entry) == index_ + 1;
    }
    position_ += size;
    --left_in_chunk_;
    decode_time_ += delta;
    ++index_;
    return Step::Sample;
}

}  // namespace mp4check
