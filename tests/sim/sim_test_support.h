#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "options.h"
#include "rpc/client.h"
#include "simulator.h"

namespace stakeboard::sim::test {

// The first of `count` consecutive loopback ports that could all be bound just now, from a random start;
// nothing when a bounded number of tries found none.
std::optional<uint16_t> FindFreePortRange(size_t count);

// Options for a simulator of `nodes` nodes on free ports: nodes at basePort.., the statistics server and
// the control endpoint on the two ports after them. Fails the test when no ports are free.
SimOptions OptionsOnFreePorts(size_t nodes);

std::string Endpoint(uint16_t port);

// A clock the test moves by whole blocks.
class ManualClock {
public:
    explicit ManualClock(std::chrono::nanoseconds blockTime) : blockTime_(blockTime) {}
    Chain::Clock clock() {
        return [this] { return std::chrono::nanoseconds(elapsed_.load()); };
    }
    void AdvanceBlocks(uint64_t blocks) { elapsed_ += static_cast<int64_t>(blocks) * blockTime_.count(); }

private:
    std::chrono::nanoseconds blockTime_;
    std::atomic<int64_t> elapsed_{0};
};

// A simulator started in this process on free ports, with a clock the test moves; stopped at the end.
class RunningSim {
public:
    explicit RunningSim(size_t nodes);
    ~RunningSim();

    bool started() const { return started_; }
    Simulator& sim() { return *sim_; }
    const SimOptions& options() const { return options_; }
    void AdvanceBlocks(uint64_t blocks) { clock_.AdvanceBlocks(blocks); }

    // The project's client for `node`, with the right credentials.
    rpc::peerHTTPPolling Client(size_t node) const;
    std::string WalletPassword() const { return options_.walletPassword; }
    std::vector<rpc::RespListAccounts> Accounts(size_t node) const;
    rpc::RespListAccounts Account(size_t node, const std::string& address) const;
    // The first node whose main address has no role and locks nothing.
    size_t PlainNode() const;

private:
    SimOptions options_;
    ManualClock clock_{std::chrono::seconds(1)};
    std::unique_ptr<Simulator> sim_;
    bool started_ = false;
};

// The error's text, or "" on success.
template <typename T>
std::string ErrorText(const std::expected<T, Error>& result) {
    return result.has_value() ? std::string() : result.error().message;
}

// Base units to coins, as the console's amounts are.
inline double Coins(uint64_t units) {
    return static_cast<double>(units) / 100000000.0;
}

}  // namespace stakeboard::sim::test
