#include "samples.h"

#include <algorithm>
#include <limits>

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

// The stsc run in force for the next chunk, and the run after it, moving on
// past runs that begin before that chunk (first chunks 1-based and rising);
// false where the table gives none.
bool SampleCursor::run_in_force(TableEntry& run, std::optional<TableEntry>& following) {
    for (;;) {
        const std::optional<TableEntry> here = chunks_.entry(chunk_entry_);
        if (!here || be32(here->data()) > chunk_ + 1) return false;
        following = chunks_.entry(chunk_entry_ + 1);
        if (following && be32(following->data()) <= chunk_ + 1) {
            if (be32(following->data()) <= be32(here->data())) return false;
            ++chunk_entry_;
            continue;
        }
        run = *here;
        return true;
    }
}

// On to the next chunk that holds samples.
bool SampleCursor::next_chunk() {
    for (;;) {
        TableEntry run;
        std::optional<TableEntry> following;
        if (!run_in_force(run, following)) return false;
        const std::optional<TableEntry> offset = chunk_offsets_.entry(chunk_);
        if (!offset) return false;
        ++chunk_;
        left_in_chunk_ = be32(run.data() + 4);
        position_ = wide_offsets_ ? be64(offset->data()) : be32(offset->data());
        if (left_in_chunk_ > 0) return true;
    }
}

bool SampleCursor::skip(uint64_t count) {
    if (count > count_ - std::min(index_, count_)) return false;
    const uint64_t total = count;
    const auto broken = [this] {
        index_ = std::numeric_limits<uint64_t>::max();  // given() then matches no place
        return false;
    };
    while (count > 0) {
        if (left_in_chunk_ == 0) {
            count -= pass_whole_chunks(count);
            if (count == 0) break;
            if (!next_chunk()) return broken();
        }
        const uint64_t here = std::min(count, left_in_chunk_);
        // A chunk left whole needs no sizes: the next one sets the position.
        if (here < left_in_chunk_) {
            for (uint64_t k = 0; k < here; ++k) {
                uint32_t size = constant_size_;
                if (size == 0) {
                    const std::optional<TableEntry> entry = sizes_.entry(index_ + k);
                    if (!entry) return broken();
                    size = be32(entry->data());
                }
                position_ += size;
            }
        }
        left_in_chunk_ -= here;
        index_ += here;
        count -= here;
    }
    for (uint64_t left = total; left > 0;) {
        if (!time_run()) return broken();
        const uint64_t taken = std::min(left, time_left_);
        time_left_ -= taken;
        decode_time_ += taken * time_delta_;
        left -= taken;
    }
    for (uint64_t left = has_composition_ ? total : 0; left > 0;) {
        if (!composition_run()) return broken();
        const uint64_t taken = std::min(left, composition_left_);
        composition_left_ -= taken;
        left -= taken;
    }
    // stss lists 1-based sample numbers, rising: where next() would stand.
    std::optional<TableEntry> entry;
    while (has_sync_ && (entry = sync_.entry(sync_entry_)) && be32(entry->data()) < index_) ++sync_entry_;
    return true;
}

// Whole chunks of at most `count` samples passed over by stsc's runs, as
// next_chunk() would take them but for their offsets; the samples passed.
uint64_t SampleCursor::pass_whole_chunks(uint64_t count) {
    uint64_t passed = 0;
    for (;;) {
        TableEntry run;
        std::optional<TableEntry> following;
        if (!run_in_force(run, following)) return passed;
        const uint64_t per_chunk = be32(run.data() + 4);
        // Chunks of this run from here; an open-ended last run, as many as asked.
        const uint64_t in_run = following ? be32(following->data()) - 1 - chunk_ : UINT64_MAX;
        if (per_chunk == 0) {
            if (!following) return passed;
            chunk_ += in_run;
            continue;
        }
        const uint64_t whole = std::min(in_run, (count - passed) / per_chunk);
        chunk_ += whole;
        index_ += whole * per_chunk;
        passed += whole * per_chunk;
        if (whole < in_run) return passed;
    }
}

// On to a run of the table with samples left; false past its end.
bool SampleCursor::time_run() {
    while (time_left_ == 0) {
        const std::optional<TableEntry> run = times_.entry(time_entry_++);
        if (!run) return false;
        time_left_ = be32(run->data());
        time_delta_ = be32(run->data() + 4);
    }
    return true;
}

bool SampleCursor::composition_run() {
    while (composition_left_ == 0) {
        const std::optional<TableEntry> run = composition_.entry(composition_entry_++);
        if (!run) return false;
        composition_left_ = be32(run->data());
        // Version 0 offsets are unsigned, yet writers put negative ones there too.
        composition_offset_ = static_cast<int32_t>(be32(run->data() + 4));
    }
    return true;
}

bool SampleCursor::next_time(uint64_t& delta) {
    if (!time_run()) return false;
    --time_left_;
    delta = time_delta_;
    return true;
}

bool SampleCursor::next_composition(int64_t& offset) {
    if (!composition_run()) return false;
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
