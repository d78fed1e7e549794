/*
 * Runs indexed tasks with an atomic counter: every thread, the caller's included, takes the next
 * unclaimed index until all are taken.
 */
#include "batch/SideBySide.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace tovrane {

void RunSideBySide(int count, int width, const std::function<void(int)>& task) {
    std::atomic<int> next{0};
    const auto work = [&] {
        // The post-increment hands each index to exactly one thread.
        for (int i; (i = next++) < count;) task(i);
    };
    std::vector<std::thread> threads;
    // Starts min(count, width) - 1 helpers; if one cannot start, those already running plus the
    // caller still finish every task.
    for (int helper = 1; helper < std::min(count, width); ++helper) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer at once, the same tasks
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
}

}  // namespace tovrane
