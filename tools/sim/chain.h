#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "chain_state.h"

namespace stakeboard::sim {

// Reply codes of the simulated nodes. 2000 is success; every other code comes with a message.
namespace codes {
inline constexpr int64_t Ok = 2000;
inline constexpr int64_t BadRequest = 4001;  // malformed request or parameter
inline constexpr int64_t UnknownMethod = 4004;
inline constexpr int64_t WrongPassword = 5001;  // wallet password
inline constexpr int64_t NotEnough = 5002;      // balance, votes or reward
inline constexpr int64_t RoleRefused = 5003;    // the address's role does not allow the operation
inline constexpr int64_t NotFound = 5004;       // address, witness, community node or name
inline constexpr int64_t NameTaken = 5005;
inline constexpr int64_t WalletFull = 5006;
inline constexpr int64_t GetinfoFailed = 5008;  // fault: "getinfo" fails
inline constexpr int64_t NodeFailure = 5009;    // fault: every method fails
}  // namespace codes

struct CallError {
    int64_t code = codes::BadRequest;
    std::string message;
};

using CallResult = std::expected<nlohmann::json, CallError>;

struct ChainConfig {
    uint64_t seed = 1;
    size_t nodes = 1;
    size_t minAccounts = 2;
    size_t maxAccounts = 6;
    std::string walletPassword;
    std::chrono::nanoseconds blockTime = std::chrono::seconds(1);
};

// At most this many addresses per wallet ("getnewaddress", "createmultsign").
inline constexpr size_t MaxAccountsPerWallet = 1000;

// The simulated chain and every node's wallet, shared by all nodes. Every method takes the chain's own lock,
// so any thread may call it.
class Chain {
public:
    // Time since the chain started; the height follows it. Tests pass a clock they move by hand.
    using Clock = std::function<std::chrono::nanoseconds()>;

    explicit Chain(ChainConfig config, Clock clock = {});

    // Runs one wire method on `node`'s behalf; `params` is the request's "params" (null when it had none).
    CallResult Call(size_t node, std::string_view method, const nlohmann::json& params);

    uint64_t Height() const;
    size_t NodeCount() const { return config_.nodes; }
    // Grows with every call that may have changed the state, and with every freeze or thaw: the replies of
    // "getinfo" and "listaccounts" are a function of the node, the height and this (the replies' cache,
    // simulator.cpp).
    uint64_t Version() const { return version_.load(std::memory_order_acquire); }

    // The last height through which `node`'s "listaccounts" reply stays what it is now, while Version stands:
    // the height before the first of its frozen credits comes free (the largest height when none is
    // frozen). Its balances do not move with the height otherwise.
    uint64_t AccountsStandThrough(size_t node) const;

    // A stuck node: while frozen, `node`'s "getinfo" reports the height the chain had when it froze as its
    // own (current block, pulled states, snapshot), while the highest block it has heard of runs on with the
    // chain. Freezing a frozen node keeps its height. Thawed, it is in step with the chain at once, as a
    // node that syncs again catches up. Its wallet is the chain's in either case.
    void FreezeHeight(size_t node, bool frozen);
    // The statistics server's figures: "bc", "wn", "cn", "ln", "pt".
    nlohmann::json BlockBase();

private:
    using Handler = CallResult (Chain::*)(size_t, const nlohmann::json&, uint64_t);

    CallResult getInfo(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult listAccounts(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult getNewAddress(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult getPublicKey(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult getWitnessList(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult getAllCommunityAddr(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult getCommunityNodeDetail(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult getLightNodeDetail(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult getNames(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult findName(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult sendToAddress(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult depositIn(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult depositOut(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult voteIn(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult voteOut(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult communityDistribute(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult nameRegister(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult nameUpdate(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult nameRenew(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult nameTransfer(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult nameCancel(size_t node, const nlohmann::json& params, uint64_t height);
    CallResult createMultisign(size_t node, const nlohmann::json& params, uint64_t height);

    uint64_t heightLocked() const;
    std::expected<void, CallError> checkPassword(const nlohmann::json& params, const char* key) const;
    std::expected<Account*, CallError> walletAccount(size_t node, const std::string& address);
    Account* anyAccount(const std::string& address);
    std::string newAddress(uint64_t entropy);
    void settle(Account& account, uint64_t height);
    void accrue(CommunityEntry& community, uint64_t height);
    void accrue(LightEntry& light, uint64_t height);
    // Credits `amount` to `address`, frozen until `untilHeight` when that is still ahead.
    void credit(const std::string& address, uint64_t amount, uint64_t untilHeight, uint64_t height);
    void releaseVotesFor(const std::string& community, uint64_t height);

    struct Location {
        size_t node;
        size_t index;
    };

    ChainConfig config_;
    Clock clock_;
    int64_t startedAt_;  // seconds since the Unix epoch
    mutable std::mutex lock_;
    ChainState state_;
    std::unordered_map<std::string, Location> addressBook_;
    uint64_t created_ = 0;                                // addresses made since start, for fresh entropy
    std::unordered_map<size_t, uint64_t> frozenHeights_;  // node -> the height it stopped at
    std::atomic<uint64_t> version_{0};
};

}  // namespace stakeboard::sim
