#pragma once

#include <mutex>

// Lock rules the compiler checks. Under clang with -Wthread-safety the attributes below let the compiler
// prove that data marked GUARDED_BY(m) is touched only with m held and that a function marked REQUIRES(m)
// is only called with m held; under any other compiler they are nothing. The registry's lock is a `Mutex`
// (core/registry.h) and is held through a `MutexLock`, whose scope the analysis follows.
//
// The analysis sees names, not objects: it checks the globals and functions marked here, not records reached
// through a pointer taken under the lock (those keep the rule in the comment on their declaration).
#if defined(__clang__)
#define STAKEBOARD_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define STAKEBOARD_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) STAKEBOARD_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY STAKEBOARD_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) STAKEBOARD_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) STAKEBOARD_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) STAKEBOARD_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) STAKEBOARD_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) STAKEBOARD_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) STAKEBOARD_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) STAKEBOARD_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS STAKEBOARD_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace stakeboard {

// A std::mutex the analysis knows as a capability. Also a standard Lockable, so std::lock_guard works with it
// where the analysis does not look (tests, benchmarks, the window, which are built with g++).
class CAPABILITY("mutex") Mutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    // Takes the lock only if nobody holds it; never waits.
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

private:
    std::mutex mutex_;
};

// Holds a Mutex for its scope. `unlock` and `lock` let a function give the mutex up midway (to wait for
// something without it) and take it back; the destructor releases it only if it is held.
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    // Takes over a mutex the caller already holds (after a successful try_lock).
    MutexLock(Mutex& mutex, std::adopt_lock_t) REQUIRES(mutex) : mutex_(mutex) {}
    ~MutexLock() RELEASE() {
        if (held_) {
            mutex_.unlock();
        }
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void unlock() RELEASE() {
        mutex_.unlock();
        held_ = false;
    }
    void lock() ACQUIRE() {
        mutex_.lock();
        held_ = true;
    }

private:
    Mutex& mutex_;
    bool held_ = true;
};

}  // namespace stakeboard
