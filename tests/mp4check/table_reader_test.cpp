// A table read through its window: an entry stays as read while the next
// one moves the window on.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "samples.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace {

TEST(TableReader, AnEntryOutlivesTheReadOfTheNext) {
    // 5000 entries of 12 bytes (stsc's size), each holding its number, far
    // more than one window.
    constexpr uint32_t COUNT = 5000;
    constexpr uint32_t SIZE = 12;
    std::vector<uint8_t> bytes(uint64_t(COUNT) * SIZE);
    for (uint32_t i = 0; i < COUNT; ++i)
        for (int b = 0; b < 4; ++b) bytes[uint64_t(i) * SIZE + b] = static_cast<uint8_t>(i >> (24 - 8 * b));
    testproc::TempDir dir;
    const auto path = dir / "table";
    ASSERT_TRUE(testfile::write_file(path, bytes));
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);

    mp4check::Table table;
    table.present = true;
    table.count = table.available = COUNT;
    table.entry_size = SIZE;
    mp4check::TableReader reader(fd, bytes.size(), table);
    for (uint32_t i = 0; i + 1 < COUNT; ++i) {
        const std::optional<mp4check::TableEntry> entry = reader.entry(i);
        const std::optional<mp4check::TableEntry> next = reader.entry(i + 1);
        ASSERT_TRUE(entry && next);
        ASSERT_EQ(mp4check::be32(entry->data()), i);
        ASSERT_EQ(mp4check::be32(next->data()), i + 1);
    }
    EXPECT_FALSE(reader.entry(COUNT));
    ::close(fd);
}

}  // namespace
