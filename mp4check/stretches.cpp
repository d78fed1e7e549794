/*
 * Checks the source in parallel stretches and links their results into one chain. The constructor
 * sets each share's first packet and starts a thread for each later share. That thread reads the
 * source on its own, searches for a packet where the MP4 offers a start, and publishes that start
 * or none. A stretch that reaches a later one's start waits for that publication and hands over
 * only if its own checks stand there; chain follows these hand-overs from the first stretch.
 */
#include "stretches.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "file_io.h"

namespace mp4check {

namespace {

// A later stretch that finds no place to begin within this many packets
// of its share gives up.
constexpr uint32_t START_SEARCH = 32;
constexpr uint32_t MOST_STRETCHES = 4;
constexpr uint64_t LEAST_STRETCH_BYTES = 8 << 20;

// The tasks running or ready to run (this one too), from /proc/stat; none
// where it does not say.
std::optional<uint32_t> tasks_running() {
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[16384];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    text[got] = 0;
    const char* at = std::strstr(text, "\nprocs_running ");
    if (!at) return std::nullopt;
    return static_cast<uint32_t>(std::strtoul(at + std::strlen("\nprocs_running "), nullptr, 10));
}

}  // namespace

uint32_t stretches_for(uint64_t source_size) {
    cpu_set_t cpus;
    const uint32_t usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    const uint32_t busy = tasks_running().value_or(1);
    // This task counts as free: with 8 usable CPUs and 3 tasks running, 6 are free, and with as
    // many tasks as CPUs or more, 1.
    const uint32_t free = usable > busy ? usable - busy + 1 : 1;
    // A 20 MiB source allows 20 / 8 = 2 stretches; below 8 MiB the quotient is 0 and the clamp
    // raises it to 1.
    return static_cast<uint32_t>(std::clamp<uint64_t>(
        std::min<uint64_t>({free, MOST_STRETCHES, source_size / LEAST_STRETCH_BYTES}), 1, MOST_STRETCHES));
}

Stretches::Stretches(const std::string& pmp_path, const Media& media, uint32_t count)
    : pmp_path_(pmp_path), media_(media), runners_(std::max<uint32_t>(count, 1)) {
    // Every share is known before a thread starts: each reads the next's.
    for (uint32_t i = 1; i < runners_.size(); ++i)
        runners_[i].from = static_cast<uint32_t>(uint64_t(media.pmp.frame_count) * i / runners_.size());
    for (uint32_t i = 1; i < runners_.size(); ++i) {
        Runner& r = runners_[i];
        try {
            r.thread = std::thread([this, i] { run_later(i); });
        } catch (const std::system_error&) {
            // A runner without a thread still publishes none, so the stretch before it, waiting on
            // its flag, goes on instead of blocking.
            publish(r, nullptr);
        }
    }
}

Stretches::~Stretches() {
    for (Runner& r : runners_) r.cancelled.store(true, std::memory_order_relaxed);
    for (Runner& r : runners_)
        if (r.thread.joinable()) r.thread.join();
}

bool Stretches::run_first(quorvil::Source& source) {
    Runner& first = runners_[0];
    first.stretch = std::make_unique<Stretch>(media_);
    first.started = true;
    bool failed = false;
    const quorvil::Printer note = [&failed](std::string_view) { failed = true; };
    run(0, source, note, 0);
    return !failed;
}

std::vector<Stretch*> Stretches::chain() {
    std::vector<Stretch*> chain;
    for (uint32_t i = 0;;) {
        Runner& r = runners_[i];
        // Joining before reading the runner's fields makes its thread's writes visible here;
        // runner 0 ran on this thread.
        if (i > 0 && r.thread.joinable()) r.thread.join();
        if (r.out_of_memory) throw std::bad_alloc();
        chain.push_back(r.stretch.get());
        if (!r.handed_to) break;
        i = *r.handed_to;
    }
    for (Runner& r : runners_) r.cancelled.store(true, std::memory_order_relaxed);
    return chain;
}

void Stretches::publish(Runner& r, const StretchStart* start) {
    if (r.published.load(std::memory_order_relaxed)) return;
    if (start) r.start = *start;
    // The release store pairs with the acquire wait in run, so a waiter that sees published also
    // sees start.
    r.published.store(true, std::memory_order_release);
    r.published.notify_all();
}

void Stretches::run_later(uint32_t i) {
    Runner& self = runners_[i];
    try {
        quorvil::FileSource source(pmp_path_, SOURCE_READ_AHEAD);
        const quorvil::Printer ignore = [](std::string_view) {};
        if (source.ok() && quorvil::read_pmp_header(source, ignore)) run(i, source, ignore, self.from);
    } catch (const std::bad_alloc&) {
        self.out_of_memory = true;
    }
    // Always reached, so a waiting stretch wakes even when no start was found, the search gave up
    // or the source failed; a start already published stays.
    publish(self, nullptr);
}

void Stretches::run(uint32_t i, quorvil::Source& source, const quorvil::Printer& note, uint32_t from) {
    Runner& self = runners_[i];
    uint32_t next = i + 1;  // the next stretch to hand over to
    quorvil::read_packets(
        source, media_.pmp, note,
        [&](const quorvil::PacketFrames& frames) {
            if (i > 0 && self.cancelled.load(std::memory_order_relaxed)) return false;
            const uint32_t packet = frames.index();
            if (!self.started) {
                const std::optional<StretchStart> start = Stretch::find_start(media_, frames);
                // The search goes on while fewer than START_SEARCH packets past the share's start
                // were tried: with from 333, a failed search at packet 365 ends the run.
                if (!start) return packet - from < START_SEARCH;
                self.stretch = std::make_unique<Stretch>(media_, start);
                self.started = true;
                publish(self, &*start);
            }
            // next persists across packets, so a later stretch passed over here is never offered
            // again.
            for (; next < runners_.size() && packet >= runners_[next].from; ++next) {
                Runner& later = runners_[next];
                later.published.wait(false, std::memory_order_acquire);
                // A later stretch that did not begin, or began before this packet, cannot take
                // over; the one after it is tried. One that begins after this packet is asked
                // again at that packet.
                if (!later.start || packet > later.start->packet) continue;
                if (packet < later.start->packet) break;
                // If the checks stand elsewhere, the loop moves past this stretch and this one
                // checks on alone.
                if (self.stretch->stands_at(*later.start)) {
                    self.handed_to = next;
                    return false;
                }
            }
            // Added only after the hand-over test, so the packet a later stretch begins with is
            // checked by that stretch alone.
            self.stretch->add(frames);
            return true;
        },
        from);
    // Only a stretch that read on to the source's end by itself finishes; one handed over or
    // cancelled stopped partway.
    if (self.started && !self.handed_to && !(i > 0 && self.cancelled.load(std::memory_order_relaxed)))
        self.stretch->finish();
}

}  // namespace mp4check
