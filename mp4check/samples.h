#pragma once
// A track's samples in decode order, from its tables read through small
// windows: the tables are never held whole.

#include <array>
#include <cstdint>
#include <optional>

#include "byte_window.h"
#include "mp4_file.h"

namespace mp4check {

struct Sample {
    uint64_t offset = 0;
    uint32_t size = 0;
    uint64_t decode_time = 0;       // in the track's timescale
    int64_t composition_time = 0;  // decode time plus the ctts offset
    bool sync = false;
};

// One entry of a table, copied out of the window (which a later read moves).
struct TableEntry {
    std::array<uint8_t, 24> bytes{};
    const uint8_t* data() const { return bytes.data(); }
};

// Entries of one table, read a window at a time.
class TableReader {
public:
    TableReader(int fd, uint64_t file_size, const Table& table);
    // Entry `index`, none when it does not lie in its box.
    std::optional<TableEntry> entry(uint64_t index);
    uint64_t available() const { return table_.available; }

private:
    Table table_;
    ByteWindow window_;
};

class SampleCursor {
public:
    SampleCursor(int fd, uint64_t file_size, const Track& track, const Mp4File& mp4);

    enum class Step { Sample, End, Broken };
    // The next sample; Broken when the tables do not give it whole, or it
    // does not lie inside the file and one mdat.
    Step next(Sample& sample);
    // Passes over `count` samples as as many calls of next() would, reading
    // the size table only inside the chunk it stops in. False when the
    // tables do not reach that far (given() then falls short).
    bool skip(uint64_t count);
    // Samples the size table claims, and those given so far.
    uint64_t count() const { return count_; }
    uint64_t given() const { return index_; }

private:
    bool next_chunk();
    bool run_in_force(TableEntry& run, std::optional<TableEntry>& following);
    uint64_t pass_whole_chunks(uint64_t count);
    bool time_run();
    bool composition_run();
    bool next_time(uint64_t& delta);
    bool next_composition(int64_t& offset);

    const Mp4File& mp4_;
    uint32_t constant_size_;
    uint64_t count_;
    TableReader sizes_, chunk_offsets_, chunks_, times_, composition_, sync_;
    bool wide_offsets_;  // co64
    bool has_composition_;
    bool has_sync_;

    uint64_t index_ = 0;
    uint64_t chunk_ = 0;            // the next chunk, 0-based
    uint64_t chunk_entry_ = 0;      // stsc entry in force
    uint64_t left_in_chunk_ = 0;
    uint64_t position_ = 0;
    uint64_t time_entry_ = 0, time_left_ = 0, time_delta_ = 0;
    uint64_t composition_entry_ = 0, composition_left_ = 0;
    int64_t composition_offset_ = 0;
    uint64_t sync_entry_ = 0;
    uint64_t decode_time_ = 0;
};

}  // namespace mp4check
