#include "samples.h"

#include <algorithm>

namespace mp4check {

namespace {
constexpr size_t TABLE_WINDOW = 4 * 1024;
}

// The window holds no more than the table.
TableReader::TableReader(int fd, uint64_t file_size, const Table& table)
    : table_(table),
      window_(fd, file_size, static_cast<size_t>(std::clamp<uint64_t>(table.available * table.entry_size, 1, TABLE_WINDOW))) {}

std::optional<TableEntry> TableReader::entry(uint64_t index) {
    if (index >= table_.available || table_.entry_size > sizeof(TableEntry::bytes)) return std::nullopt;
    const std::span<const uint8_t> e = window_.view(table_.offset + index * table_.entry_size, table_.entry_size);
    if (e.size() != table_.entry_size) return std::nullopt;
    TableEntry copy;
    std::copy(e.begin(), e.end(), copy.bytes.begin());
    return copy;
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
        const std::optional<TableEntry> run = chunks_.entry(chunk_entry_);
        if (!run || be32(run->data()) > chunk_ + 1) return false;
        const std::optional<TableEntry> following = chunks_.entry(chunk_entry_ + 1);
        if (following && be32(following->data()) <= chunk_ + 1) {
            if (be32(following->data()) <= be32(run->data())) return false;
            ++chunk_entry_;
            continue;
        }
        const std::optional<TableEntry> offset = chunk_offsets_.entry(chunk_);
        if (!offset) return false;
        ++chunk_;
        left_in_chunk_ = be32(run->data() + 4);
        position_ = wide_offsets_ ? be64(offset->data()) : be32(offset->data());
        if (left_in_chunk_ > 0) return true;
    }
}

bool SampleCursor::next_time(uint64_t& delta) {
    while (time_left_ == 0) {
        const std::optional<TableEntry> run = times_.entry(time_entry_++);
        if (!run) return false;
        time_left_ = be32(run->data());
        time_delta_ = be32(run->data() + 4);
    }
    --time_left_;
    delta = time_delta_;
    return true;
}

bool SampleCursor::next_composition(int64_t& offset) {
    while (composition_left_ == 0) {
        const std::optional<TableEntry> run = composition_.entry(composition_entry_++);
        if (!run) return false;
        composition_left_ = be32(run->data());
        // Version 0 offsets are unsigned, yet writers put negative ones there too.
        composition_offset_ = static_cast<int32_t>(be32(run->data() + 4));
    }
    --composition_left_;
    offset = composition_offset_;
    return true;
}

SampleCursor::Step SampleCursor::next(Sample& sample) {
    if (index_ >= count_) return Step::End;
    uint32_t size = constant_size_;
    if (size == 0) {
        const std::optional<TableEntry> entry = sizes_.entry(index_);
        if (!entry) return Step::Broken;
        size = be32(entry->data());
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
        std::optional<TableEntry> entry;
        while ((entry = sync_.entry(sync_entry_)) && be32(entry->data()) < index_ + 1) ++sync_entry_;
        sample.sync = entry && be32(entry->data()) == index_ + 1;
    }
    position_ += size;
    --left_in_chunk_;
    decode_time_ += delta;
    ++index_;
    return Step::Sample;
}

}  // namespace mp4check
