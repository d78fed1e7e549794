/*
 * Walks an MP4 file's boxes with a bounds-checked big-endian cursor. for_each_box cuts a range
 * into boxes and hands each box's contents to a callback, and the read_* functions nest these
 * walks from moov through trak, mdia, minf and stbl, filling one TrackBoxes per trak. Each cursor
 * is a non-owning view into the string read_mp4_boxes holds, so that string must outlive the walk.
 * A short or badly sized box throws runtime_error, which read_mp4_boxes turns into a test failure.
 */
#include "mp4_boxes.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "whole_file.h"

namespace testmp4 {
namespace {

// Big-endian reading of a range of the file's bytes.
class Bytes {
public:
    // Covers begin up to, not including, end; every read calls need first, so no read crosses end.
    Bytes(const std::string& data, size_t begin, size_t end) : data_(&data), position_(begin), end_(end) {}

    uint64_t number(size_t size) {
        need(size);
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = value << 8 | static_cast<uint8_t>((*data_)[position_++]);
        return value;
    }
    std::string text(size_t size) {
        need(size);
        position_ += size;
        return data_->substr(position_ - size, size);
    }
    void skip(size_t size) {
        need(size);
        position_ += size;
    }
    // The next SIZE bytes as a range of their own, skipped here.
    Bytes part(size_t size) {
        need(size);
        position_ += size;
        return Bytes(*data_, position_ - size, position_);
    }
    size_t left() const { return end_ - position_; }

private:
    void need(size_t size) const {
        if (left() < size)
            throw std::runtime_error("MP4 box cut short");
    }

    const std::string* data_;
    size_t position_;
    size_t end_;
};

// Calls VISIT(type, contents) for each box of BYTES.
void for_each_box(Bytes bytes, const std::function<void(const std::string&, Bytes&)>& visit) {
    while (bytes.left() > 0) {
        const size_t left = bytes.left();
        uint64_t size = bytes.number(4);
        const std::string type = bytes.text(4);
        // Size 1 means a 64-bit size follows the type, and size 0 means the box runs to the end of
        // the range.
        if (size == 1)
            size = bytes.number(8);
        else if (size == 0)
            size = left;
        // Example: a 32-bit size of 24 with its 8-byte header leaves 16 bytes of contents; a size
        // smaller than the header or past the range throws.
        const size_t header = left - bytes.left();
        if (size < header || size > left)
            throw std::runtime_error("MP4 box " + type + " has a bad size");
        // The contents are a range of their own, so the callback may read any amount of them and
        // the walk still resumes at the next box.
        Bytes contents = bytes.part(size - header);
        visit(type, contents);
    }
}

// Descriptor length: up to four bytes of seven bits.
size_t descriptor_size(Bytes& bytes) {
    size_t size = 0;
    // Each byte gives seven bits, with the high bit set when another byte follows: 80 80 80 22 and
    // 22 alone both give 34.
    for (int i = 0; i < 4; ++i) {
        const uint64_t byte = bytes.number(1);
        size = size << 7 | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    return size;
}

// The object type and the channel configuration of its
// DecoderSpecificInfo, if it has one, in an esds box.
void read_esds(Bytes esds, TrackBoxes& track) {
    esds.skip(4);  // version, flags
    // Tag 3 is ES_Descriptor, and its flags byte says which optional fields follow and must be
    // skipped.
    if (esds.number(1) != 3)
        throw std::runtime_error("esds without ES_Descriptor");
    Bytes es = esds.part(descriptor_size(esds));
    es.skip(2);  // ES_ID
    const uint64_t flags = es.number(1);
    if (flags & 0x80)
        es.skip(2);  // dependsOn_ES_ID
    if (flags & 0x40)
        es.skip(es.number(1));  // URL
    if (flags & 0x20)
        es.skip(2);  // OCR_ES_Id
    if (es.number(1) != 4)
        throw std::runtime_error("esds without DecoderConfigDescriptor");
    Bytes decoder = es.part(descriptor_size(es));
    track.object_type = static_cast<int>(decoder.number(1));
    decoder.skip(12);  // streamType, bufferSizeDB, maxBitrate, avgBitrate
    // Tag 5 is DecoderSpecificInfo; without it, config_channels stays -1.
    if (decoder.left() == 0 || decoder.number(1) != 5)
        return;  // no DecoderSpecificInfo
    Bytes config = decoder.part(descriptor_size(decoder));
    const uint64_t first_two = config.number(2);  // object type 5, frequency index 4, channels 4
    // The channel configuration is bits 6 to 3 of the first two bytes: 12 10 gives 0x1210 >> 3 =
    // 0x242, whose low four bits are 2.
    track.config_channels = static_cast<int>((first_two >> 3) & 0x0f);
}

void read_sample_entry(Bytes stsd, TrackBoxes& track) {
    stsd.skip(8);  // version, flags, entry_count
    // Only mp4a entries are read, so a video track keeps -1 in the sample-entry fields.
    for_each_box(stsd, [&](const std::string& type, Bytes& entry) {
        if (type != "mp4a")
            return;
        entry.skip(16);  // reserved, data_reference_index, version, revision, vendor
        track.sample_entry_channels = static_cast<int>(entry.number(2));
        entry.skip(6);  // samplesize, compression ID, packet size
        // samplerate is 16.16 fixed point, and the shift keeps its integer Hz.
        track.sample_entry_rate = static_cast<int>(entry.number(4) >> 16);
        for_each_box(entry, [&](const std::string& inner, Bytes& esds) {
            if (inner == "esds")
                read_esds(esds, track);
        });
    });
}

// A run of chunks from first_chunk (1-based) on, each with samples_per_chunk samples.
struct ChunkRun {
    uint64_t first_chunk;
    uint64_t samples_per_chunk;
};

// The sample tables: durations and sizes as they are, positions from the
// chunks' offsets and the sizes of the samples before in each chunk.
void read_sample_tables(Bytes stbl, TrackBoxes& track) {
    std::vector<ChunkRun> runs;
    std::vector<uint64_t> chunk_offsets;
    // Tables are gathered in whatever order their boxes come; positions are worked out only after
    // the walk, once sizes, runs and offsets are all known.
    for_each_box(stbl, [&](const std::string& type, Bytes& box) {
        if (type != "stts" && type != "stsz" && type != "stsc" && type != "stco" && type != "co64")
            return;
        box.skip(4);  // version, flags
        if (type == "stsz") {
            // A nonzero constant means no per-sample table follows, and each of the count samples
            // has that size.
            const uint64_t constant = box.number(4);
            const uint64_t count = box.number(4);
            for (uint64_t i = 0; i < count; ++i)
                track.sample_sizes.push_back(static_cast<uint32_t>(constant ? constant : box.number(4)));
            return;
        }
        const uint64_t count = box.number(4);
        for (uint64_t i = 0; i < count; ++i) {
            if (type == "stts") {
                const uint64_t samples = box.number(4);
                // Each stts entry is a run of count samples that share one duration; the run is
                // expanded here to one value per sample.
                track.sample_durations.insert(track.sample_durations.end(), samples,
                                              static_cast<uint32_t>(box.number(4)));
            } else if (type == "stsc") {
                const uint64_t first_chunk = box.number(4);
                runs.push_back({first_chunk, box.number(4)});
                box.skip(4);  // sample_description_index
            } else {
                chunk_offsets.push_back(box.number(type == "co64" ? 8 : 4));
            }
        }
    });
    size_t sample = 0;
    for (size_t chunk = 0; chunk < chunk_offsets.size(); ++chunk) {
        uint64_t samples = 0;
        // samples_per_chunk comes from the last run, in list order, whose first_chunk is at most
        // this 1-based chunk. With runs {1,3} and {4,1}, chunks 1 to 3 hold 3 samples each and
        // chunks from 4 on hold 1. A chunk before every run holds none.
        for (const ChunkRun& run : runs)
            if (run.first_chunk <= chunk + 1)
                samples = run.samples_per_chunk;
        uint64_t position = chunk_offsets[chunk];
        // Samples in a chunk lie back to back from the chunk's offset, and placing stops once
        // every size has been used.
        for (uint64_t i = 0; i < samples && sample < track.sample_sizes.size(); ++i, ++sample) {
            track.sample_positions.push_back(position);
            position += track.sample_sizes[sample];
        }
    }
}

void read_media(Bytes mdia, TrackBoxes& track) {
    for_each_box(mdia, [&](const std::string& type, Bytes& box) {
        if (type == "mdhd") {
            const uint64_t version = box.number(1);
            // Version 1 has 8-byte creation and modification times and version 0 has 4-byte ones,
            // after 3 bytes of flags.
            box.skip(3 + (version == 1 ? 16 : 8));  // flags, times
            track.timescale = static_cast<uint32_t>(box.number(4));
            box.skip(version == 1 ? 8 : 4);  // duration
            const uint64_t code = box.number(2);
            // Three 5-bit letters, each stored minus 0x60: 0x55C4 gives 21, 14, 4, that is "und";
            // the mask drops the top pad bit.
            for (int shift : {10, 5, 0})
                track.language += static_cast<char>(((code >> shift) & 0x1f) + 0x60);
        } else if (type == "hdlr") {
            box.skip(8);  // version, flags, pre_defined
            track.handler = box.text(4);
        } else if (type == "minf") {
            for_each_box(box, [&](const std::string& minf_type, Bytes& minf_box) {
                if (minf_type != "stbl")
                    return;
                // stsd and the sample tables are read by separate walks over the same stbl range,
                // each from its start.
                for_each_box(minf_box, [&](const std::string& stbl_type, Bytes& stbl_box) {
                    if (stbl_type == "stsd")
                        read_sample_entry(stbl_box, track);
                });
                read_sample_tables(minf_box, track);
            });
        }
    });
}

TrackBoxes read_track(Bytes trak) {
    TrackBoxes track;
    for_each_box(trak, [&](const std::string& type, Bytes& box) {
        if (type == "tkhd") {
            const uint64_t version = box.number(1);
            track.tkhd_flags = static_cast<uint32_t>(box.number(3));
            // Skips times, track_ID, reserved and duration: 8+8+4+4+8 = 32 bytes in version 1, or
            // five 4-byte fields in version 0.
            box.skip(version == 1 ? 32 : 20);  // times, track_ID, reserved, duration
            box.skip(10);                      // reserved, layer
            track.alternate_group = static_cast<int>(box.number(2));
        } else if (type == "mdia") {
            read_media(box, track);
        } else if (type == "edts") {
            for_each_box(box, [&](const std::string& edts_type, Bytes& elst) {
                if (edts_type != "elst")
                    return;
                const uint64_t version = elst.number(1);
                elst.skip(3);
                for (uint64_t n = elst.number(4); n > 0; --n) {
                    EditEntry entry;
                    entry.duration = elst.number(version == 1 ? 8 : 4);
                    entry.media_time = static_cast<int64_t>(elst.number(version == 1 ? 8 : 4));
                    // A version 0 media_time is 32 bits, and the signed cast turns 0xFFFFFFFF into
                    // -1.
                    if (version == 0)
                        entry.media_time = static_cast<int32_t>(entry.media_time);
                    entry.rate = static_cast<uint32_t>(elst.number(4));
                    track.edit_list.push_back(entry);
                }
            });
        }
    });
    return track;
}

}  // namespace

Mp4Boxes read_mp4_boxes(const std::string& path) {
    // An unreadable file reads as empty, which gives no boxes and no failure.
    const std::string data = testfile::read_file(path).value_or("");
    Mp4Boxes boxes;
    try {
        for_each_box(Bytes(data, 0, data.size()), [&](const std::string& type, Bytes& box) {
            boxes.top_level.push_back(type);
            if (type == "moov")
                for_each_box(box, [&](const std::string& moov_type, Bytes& trak) {
                    if (moov_type == "trak")
                        boxes.tracks.push_back(read_track(trak));
                });
        });
    } catch (const std::runtime_error& error) {
        // Boxes and tracks read before the throw stay in the result; a track whose reading threw
        // is not added.
        ADD_FAILURE() << path << ": " << error.what();
    }
    return boxes;
}

std::vector<std::string> track_samples(const std::string& path, const TrackBoxes& track) {
    const std::string data = testfile::read_file(path).value_or("");
    std::vector<std::string> samples;
    for (size_t i = 0; i < track.sample_positions.size(); ++i) {
        // The file is read again here; the first sample that reaches past its end fails the test
        // and ends the list.
        if (track.sample_positions[i] + track.sample_sizes[i] > data.size()) {
            ADD_FAILURE() << path << ": sample " << i << " lies past the end of the file";
            break;
        }
        samples.push_back(data.substr(track.sample_positions[i], track.sample_sizes[i]));
    }
    return samples;
}

}  // namespace testmp4
