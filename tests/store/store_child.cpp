// A process that uses the store as the console would, for the tests that need one to die, hold a lock or
// meet a limit of its own (tests/store/store_process_test.cpp). Its fault lines go to standard error, as the
// console's do.
//
//   store_child write DIR PROGRESS PEERS   passes of PEERS samples, each flushed, then its number appended to
//                                          PROGRESS; until killed
//   store_child hold DIR READY             opens the store, writes READY, sleeps until killed
//   store_child full DIR BYTES             the file size limit at BYTES: writes passes until the store says it
//                                          cannot, keeps going, lifts the limit, writes again; 0 when it has
//   store_child readonly DIR               DIR mounted read-only in a namespace of its own (for root, whom
//                                          file modes do not stop); 0 when the store said so and went on,
//                                          77 when no such mount can be made here
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "store/store.h"

namespace {

using namespace stakeboard::store;

constexpr int64_t Base = 1'799'020'800;

std::vector<PeerSample> passOf(int peers, int64_t n) {
    std::vector<PeerSample> pass;
    pass.reserve(peers);
    for (int i = 0; i < peers; ++i) {
        PeerSample sample;
        sample.endpoint = "10.7." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":9000";
        sample.name = "node-" + std::to_string(i);
        sample.point = {static_cast<uint32_t>(Base + n * 10), static_cast<uint16_t>(n % 500),
                        static_cast<uint32_t>(i % 3), static_cast<float>(n), true};
        pass.push_back(std::move(sample));
    }
    return pass;
}

StoreOptions optionsFor(const std::string& directory, std::shared_ptr<std::atomic<int64_t>> now) {
    StoreOptions options;
    options.directory = directory;
    options.clock = [now] { return WallClock::time_point(std::chrono::seconds(now->load())); };
    return options;
}

int write(const std::string& directory, const std::string& progress, int peers) {
    auto now = std::make_shared<std::atomic<int64_t>>(Base);
    Store store(optionsFor(directory, now));
    const int out = ::open(progress.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    for (int64_t n = 0;; ++n) {
        now->store(Base + n * 10);
        store.appendSamples(passOf(peers, n));
        if (!store.flush()) {
            return 2;
        }
        const std::string line = std::to_string(n) + "\n";
        (void)!::write(out, line.data(), line.size());
    }
}

int hold(const std::string& directory, const std::string& ready) {
    auto now = std::make_shared<std::atomic<int64_t>>(Base);
    Store store(optionsFor(directory, now));
    if (!store.flush()) {
        return 2;
    }
    const int out = ::open(ready.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::close(out);
    for (;;) {
        ::pause();
    }
}

int full(const std::string& directory, long bytes) {
    std::signal(SIGXFSZ, SIG_IGN);  // past the limit, write() fails with EFBIG instead of killing the process
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 3;
    }
    auto now = std::make_shared<std::atomic<int64_t>>(Base);
    Store store(optionsFor(directory, now));
    int64_t n = 0;
    for (; n < 2000 && store.flush(); ++n) {
        now->store(Base + n * 10);
        store.appendSamples(passOf(500, n));
    }
    if (store.state().available) {
        return 4;  // the limit was never reached
    }
    // Still running: more passes are taken (and lost) without another line.
    for (int more = 0; more < 3; ++more, ++n) {
        now->store(Base + n * 10);
        store.appendSamples(passOf(500, n));
        (void)store.flush();
    }
    limit.rlim_cur = hard;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 3;
    }
    now->store(Base + n * 10);
    store.appendSamples(passOf(20, n));
    return store.flush() && store.state().available ? 0 : 5;
}

int readOnly(const std::string& directory) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        return 77;
    }
    auto now = std::make_shared<std::atomic<int64_t>>(Base);
    Store store(optionsFor(directory, now));
    store.appendSamples(passOf(10, 0));
    store.recordConsole(true);
    if (store.flush() || store.state().available) {
        return 4;
    }
    store.appendSamples(passOf(10, 1));  // taken and dropped without a second line
    return store.flush() ? 4 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "write") {
        return write(args[1], args[2], std::stoi(args[3]));
    }
    if (args.size() == 3 && args[0] == "hold") {
        return hold(args[1], args[2]);
    }
    if (args.size() == 3 && args[0] == "full") {
        return full(args[1], std::stol(args[2]));
    }
    if (args.size() == 2 && args[0] == "readonly") {
        return readOnly(args[1]);
    }
    std::fputs("usage: store_child write|hold|full|readonly DIR ...\n", stderr);
    return 64;
}
