#pragma once
// Marks the end of a worker thread for ThreadSanitizer. QThread::wait() waits on
// Qt's own locks, which are invisible to it unless Qt itself is instrumented, so
// without these marks what the main thread reads and frees of a worker after
// waiting for it would look like a race. Everything else crosses under our own
// locks.

#if defined(__SANITIZE_THREAD__)
#define TOVRANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOVRANE_THREAD_SANITIZER 1
#endif
#endif

#ifdef TOVRANE_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
inline void HandOverRelease(void* token) { __tsan_release(token); }
inline void HandOverAcquire(void* token) { __tsan_acquire(token); }
#else
inline void HandOverRelease(void*) {}
inline void HandOverAcquire(void*) {}
#endif
