/*
 * Turns fault text into checked values and keeps the table that says which node currently
 * misbehaves. ParseFaultSpec splits a command-line fault and hands its parts to ParseFaultMode,
 * parseNumber and ParseNodeList; the first part that fails ends the parse with its message.
 * FaultTable holds one entry per node behind a mutex and hands out copies, so a caller works on
 * its own snapshot after the lock is released.
 */
#include "fault.h"

#include <charconv>
#include <fmt/format.h>

namespace stakeboard::sim {

namespace {

// Both directions of the name lookup read this table, so a new mode needs a row here. The list in
// ParseFaultMode's error text is written out separately and has to be extended as well.
constexpr std::pair<FaultMode, std::string_view> modeNames[] = {
    {FaultMode::None, "none"},
    {FaultMode::Down, "down"},
    {FaultMode::Silent, "silent"},
    {FaultMode::Slow, "slow"},
    {FaultMode::GetinfoFails, "getinfo-fails"},
    {FaultMode::EmptyAccounts, "empty-accounts"},
    {FaultMode::Error, "error"},
    {FaultMode::Freeze, "freeze"},
};

Result<uint64_t> parseNumber(std::string_view text, std::string_view what) {
    uint64_t value = 0;
    // from_chars takes no leading blank or plus sign, reports overflow through ec, and stops at
    // the first character that does not fit. Comparing end with the end of the text therefore
    // refuses "12x" instead of reading it as 12.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return Fail(fmt::format("{} \"{}\" is not a whole number", what, text));
    }
    return value;
}

}  // namespace

std::string_view FaultModeName(FaultMode mode) {
    for (const auto& [m, name] : modeNames) {
        if (m == mode) {
            return name;
        }
    }
    return "none";
}

Result<FaultMode> ParseFaultMode(std::string_view text) {
    for (const auto& [mode, name] : modeNames) {
        if (name == text) {
            return mode;
        }
    }
    return Fail(
        fmt::format("unknown fault mode \"{}\" (none, down, silent, slow, getinfo-fails, "
                    "empty-accounts, error, freeze)",
                    text));
}

Result<std::vector<size_t>> ParseNodeList(std::string_view text, size_t nodeCount) {
    std::vector<size_t> nodes;
    if (text.empty()) {
        return Fail("empty node list");
    }
    size_t start = 0;
    // The <= matters: after a trailing comma, start equals the text's size, and one more pass sees
    // an empty item and fails. "3," is thus refused, while without a trailing comma start ends one
    // past the size and the loop stops.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        const std::string_view item = text.substr(start, comma - start);
        const size_t dash = item.find('-');
        auto first = parseNumber(item.substr(0, dash), "node");
        if (!first) {
            return std::unexpected(first.error());
        }
        // A single index is a range of one. For "10-12" the part before the dash gives 10 and the
        // part after it replaces last with 12.
        uint64_t last = *first;
        if (dash != std::string_view::npos) {
            auto parsed = parseNumber(item.substr(dash + 1), "node");
            if (!parsed) {
                return std::unexpected(parsed.error());
            }
            last = *parsed;
        }
        if (last < *first) {
            return Fail(fmt::format("node range \"{}\" runs backwards", item));
        }
        // Checked before the range is expanded, so a huge upper end is refused without filling
        // memory. As last is the larger end, first needs no check of its own. Indexes named twice
        // stay in the list twice.
        if (last >= nodeCount) {
            return Fail(fmt::format("node {} does not exist (nodes are 0 to {})", last, nodeCount - 1));
        }
        for (uint64_t node = *first; node <= last; ++node) {
            nodes.push_back(static_cast<size_t>(node));
        }
        start = comma + 1;
    }
    return nodes;
}

Result<FaultSpec> ParseFaultSpec(std::string_view text, size_t nodeCount) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return Fail(fmt::format("fault \"{}\" is not MODE:NODES", text));
    }
    auto mode = ParseFaultMode(text.substr(0, colon));
    if (!mode) {
        return std::unexpected(mode.error());
    }
    std::string_view rest = text.substr(colon + 1);
    FaultSpec parsed;
    parsed.fault.mode = *mode;
    // For "slow:2-3:1500", rest is "2-3:1500": the second colon yields the delay 1500, and rest is
    // then cut back to "2-3" for ParseNodeList.
    const size_t second = rest.find(':');
    if (second != std::string_view::npos) {
        if (*mode != FaultMode::Slow) {
            return Fail(fmt::format("only slow takes a delay: \"{}\"", text));
        }
        auto delay = parseNumber(rest.substr(second + 1), "delay");
        if (!delay) {
            return std::unexpected(delay.error());
        }
        // The limit, ten minutes, also guarantees that the narrowing to 32 bits below loses
        // nothing.
        if (*delay > 600000) {
            return Fail("a delay is at most 600000 ms");
        }
        parsed.fault.delayMs = static_cast<uint32_t>(*delay);
        rest = rest.substr(0, second);
    } else if (*mode == FaultMode::Slow) {
        parsed.fault.delayMs = DefaultSlowDelayMs;
    }
    auto nodes = ParseNodeList(rest, nodeCount);
    if (!nodes) {
        return std::unexpected(nodes.error());
    }
    parsed.nodes = std::move(*nodes);
    return parsed;
}

Fault FaultTable::Get(size_t node) const {
    std::lock_guard guard(lock_);
    // An index past the end reads as no fault, just as Set ignores one.
    return node < faults_.size() ? faults_[node] : Fault{};
}

void FaultTable::Set(size_t node, Fault fault) {
    std::lock_guard guard(lock_);
    if (node < faults_.size()) {
        faults_[node] = fault;
    }
}

std::vector<std::pair<size_t, Fault>> FaultTable::Active() const {
    std::lock_guard guard(lock_);
    std::vector<std::pair<size_t, Fault>> active;
    for (size_t node = 0; node < faults_.size(); ++node) {
        if (faults_[node].mode != FaultMode::None) {
            active.emplace_back(node, faults_[node]);
        }
    }
    return active;
}

}  // namespace stakeboard::sim
