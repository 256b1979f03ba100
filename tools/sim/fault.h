#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace stakeboard::sim {

// How a simulated node misbehaves. A node has one mode at a time; setting a mode replaces the last one.
enum class FaultMode {
    None,
    Down,           // nothing listens on the port: connections are refused
    Silent,         // connections are accepted and requests read, but no reply ever comes
    Slow,           // every reply is held back by `delayMs`
    GetinfoFails,   // "getinfo" answers with an error; every other method works
    EmptyAccounts,  // "listaccounts" answers an empty list
    Error,          // every method answers with an error code and message
    Freeze,         // the node answers, but the height it reports stands still (Chain::FreezeHeight)
};

struct Fault {
    FaultMode mode = FaultMode::None;
    uint32_t delayMs = 0;  // Slow only

    bool operator==(const Fault&) const = default;
};

inline constexpr uint32_t DefaultSlowDelayMs = 2000;

std::string_view FaultModeName(FaultMode mode);
Result<FaultMode> ParseFaultMode(std::string_view text);

// Node indexes from a list such as "3", "0-9" or "1,4,10-12"; every index must be below `nodeCount`.
Result<std::vector<size_t>> ParseNodeList(std::string_view text, size_t nodeCount);

// One fault given on the command line: MODE:NODES or slow:NODES:MILLISECONDS.
struct FaultSpec {
    Fault fault;
    std::vector<size_t> nodes;
};
Result<FaultSpec> ParseFaultSpec(std::string_view text, size_t nodeCount);

// The current fault of every node; read by the I/O threads, changed from the control endpoint.
class FaultTable {
public:
    explicit FaultTable(size_t nodeCount) : faults_(nodeCount) {}

    Fault Get(size_t node) const;
    void Set(size_t node, Fault fault);
    // The nodes whose mode is not None, by index.
    std::vector<std::pair<size_t, Fault>> Active() const;
    size_t size() const { return faults_.size(); }

private:
    mutable std::mutex lock_;
    std::vector<Fault> faults_;
};

}  // namespace stakeboard::sim
