#pragma once
// A few tasks run at once on threads of their own.

#include <functional>

namespace tovrane {

// Runs task(0) .. task(count - 1), up to width of them at once: the calling
// thread takes tasks too, and threads are added for the rest (fewer when a
// thread cannot be started). Returns when every task has ended. A task must
// not throw.
void RunSideBySide(int count, int width, const std::function<void(int)>& task);

}  // namespace tovrane
