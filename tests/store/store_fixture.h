#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/store.h"

// What the store's tests share: a clock they move by hand and the fault lines the store says.
namespace stakeboard::store::test {

// A wall clock at a chosen second, moved by the test; read from the writer thread too.
class ManualClock {
public:
    explicit ManualClock(int64_t seconds) : seconds_(seconds) {}
    void set(int64_t seconds) { seconds_.store(seconds); }
    void advance(int64_t seconds) { seconds_.fetch_add(seconds); }
    int64_t now() const { return seconds_.load(); }
    Clock clock() const {
        return [this] { return WallClock::time_point(std::chrono::seconds(seconds_.load())); };
    }

private:
    std::atomic<int64_t> seconds_;
};

// The lines a store said, in order; shared with the writer thread.
class SaidLines {
public:
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// 2027-01-04 00:00:00 UTC: a day, an hour and a ten-minute period all start here.
inline constexpr int64_t DayStart = 1'799'020'800;
static_assert(DayStart % 86400 == 0);

inline StoreOptions OptionsFor(const std::string& directory, const ManualClock& clock, SaidLines& said) {
    StoreOptions options;
    options.directory = directory;
    options.clock = clock.clock();
    options.say = said.sink();
    options.maintenanceEvery = std::chrono::hours(24 * 365);  // only when a test flushes
    return options;
}

// A sample of the peer at `endpoint` at `at`, its values made from `at` so each is known.
inline PeerSample SampleAt(const std::string& endpoint, int64_t at, bool online = true) {
    PeerSample sample;
    sample.endpoint = endpoint;
    sample.name = "节点-" + endpoint;
    sample.point.at = static_cast<uint32_t>(at);
    sample.point.latencyMs = static_cast<uint16_t>(10 + at % 97);
    sample.point.heightGap = static_cast<uint32_t>(at % 7 == 0 ? 0 : at % 5);
    sample.point.balance = static_cast<float>(1000 + (at / 600) % 3);
    sample.point.online = online;
    return sample;
}

}  // namespace stakeboard::store::test
