#pragma once

#include <chrono>
#include <thread>

namespace stakeboard::test {

// Waits, checking every 10 ms, until `condition` holds or `limit` has passed; gives its last answer.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace stakeboard::test
