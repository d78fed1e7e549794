#pragma once
// The source checked in stretches, each but the first on a thread of its
// own that reads its share of the source and of the MP4 apart: no bytes
// pass between CPUs. A later stretch begins where it finds the MP4's
// samples for its first packet; the stretch before takes its result only
// when, reaching that packet, its own checks stand at those very samples,
// and checks on itself otherwise. So the verdict is always the one a single
// pass gives. Standard library and POSIX only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "split.h"
#include "stretch.h"

namespace mp4check {

// How many stretches for a source of `source_size` bytes: one a CPU that
// is free (at most four, each of at least 8 MB of source), one on a busy
// machine, where more would only cost CPU time.
uint32_t stretches_for(uint64_t source_size);

class Stretches {
public:
    // Past a packet each stretch reads the source this far at once.
    static constexpr size_t SOURCE_READ_AHEAD = 128 * 1024;

    // Starts the later stretches' threads.
    Stretches(const std::string& pmp_path, const Media& media, uint32_t count);
    ~Stretches();
    Stretches(const Stretches&) = delete;
    Stretches& operator=(const Stretches&) = delete;

    // The first stretch, on this thread: `source` stands past the header.
    // False when the split would note a failure of the source.
    bool run_first(quorvil::Source& source);
    // The stretches whose results make the verdict, in order: the first,
    // and each that the one before handed over to. Waits for them; the
    // others stop.
    std::vector<Stretch*> chain();

private:
    struct Runner {
        uint32_t from = 0;  // the packet its share begins at
        std::thread thread;
        std::atomic<bool> cancelled{false};
        // Set by its thread: start before published, the rest before its end.
        std::atomic<bool> published{false};
        std::optional<StretchStart> start;
        std::unique_ptr<Stretch> stretch;
        bool started = false;
        std::optional<uint32_t> handed_to;
        bool out_of_memory = false;
    };

    // `start` none: the runner's stretch does not begin.
    void publish(Runner& r, const StretchStart* start);
    void run_later(uint32_t i);
    // Checks packets from `from` on with runner i's stretch (made at its
    // start, for a later one) until the next stretch takes over.
    void run(uint32_t i, quorvil::Source& source, const quorvil::Printer& note, uint32_t from);

    const std::string& pmp_path_;
    const Media& media_;
    std::vector<Runner> runners_;
};

}  // namespace mp4check
