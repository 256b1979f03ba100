#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The simulated chain's state: every node's wallet and the chain-wide role, vote and name tables.
// Amounts are base units (100,000,000 to one coin).
namespace stakeboard::sim {

inline constexpr uint64_t CoinUnits = 100'000'000;

// Role codes of an address, as a node lists them.
enum RoleType : int64_t {
    RoleWitness = 1,
    RoleCommunity = 2,
    RoleLight = 3,
    RoleOrdinary = 4,
};

// Coins received with a freezing height: spendable once the chain reaches `untilHeight`.
struct FrozenCredit {
    uint64_t amount = 0;
    uint64_t untilHeight = 0;
};

struct Account {
    std::string name;
    std::string address;
    uint64_t value = 0;  // spendable
    std::vector<FrozenCredit> frozen;
    uint64_t lockup = 0;  // deposits and votes
    int64_t type = RoleOrdinary;
};

struct Wallet {
    std::vector<Account> accounts;  // the first one is the wallet's main address
};

struct WitnessEntry {
    std::string name;
    uint64_t deposit = 0;
    double rate = 0;
    int64_t createdAt = 0;  // seconds since the Unix epoch
};

// Rewards accrue per block and are "frozen" until the owner distributes them.
struct CommunityEntry {
    std::string name;
    std::string witness;  // address of the witness it backs
    uint64_t deposit = 0;
    double rate = 0;
    uint64_t startHeight = 0;
    uint64_t paid = 0;
    uint64_t accrued = 0;
    uint64_t accruedTo = 0;
};

struct LightEntry {
    std::string name;
    std::string community;  // address voted for; empty when no votes are cast
    uint64_t deposit = 0;
    uint64_t votes = 0;
    uint64_t paid = 0;
    uint64_t accrued = 0;
    uint64_t accruedTo = 0;
};

struct NameEntry {
    std::string owner;
    std::vector<std::string> netIds;
    std::vector<std::string> addrCoins;
    uint64_t height = 0;
    uint64_t validity = 0;
    uint64_t deposit = 0;
};

// Deposits each role needs.
struct Thresholds {
    uint64_t light = 10 * CoinUnits;
    uint64_t community = 1'000 * CoinUnits;
    uint64_t witness = 10'000 * CoinUnits;
    uint64_t name = 1 * CoinUnits;
};

inline constexpr uint64_t CommunityRewardPerBlock = 5'000'000;  // 0.05 coin
inline constexpr uint64_t LightRewardPerBlock = 1'000'000;      // 0.01 coin while votes are cast
inline constexpr uint64_t NameValidityBlocks = 1'000'000;

struct ChainState {
    uint64_t genesisHeight = 0;
    Thresholds thresholds;
    std::vector<Wallet> wallets;                    // one per node
    std::map<std::string, WitnessEntry> witnesses;  // by address
    std::map<std::string, CommunityEntry> communities;
    std::map<std::string, LightEntry> lights;
    std::map<std::string, NameEntry> names;  // by name
    // Coins of addresses outside every simulated wallet (the genesis roles' deposits excluded), and every
    // fee paid: the circulating supply changes only by rewards.
    uint64_t outside = 0;
};

struct GenesisParams {
    uint64_t seed = 1;
    size_t nodes = 1;
    size_t minAccounts = 2;
    size_t maxAccounts = 6;
};

// The starting state for a seed. A node's wallet depends on the seed and the node's index alone, not on the
// number of nodes.
ChainState BuildGenesis(const GenesisParams& params);

// A deterministic 64-bit mix of two values (splitmix64 finaliser).
uint64_t Mix(uint64_t a, uint64_t b);

// An address in the chain's text form, drawn from `entropy`.
std::string MakeAddress(uint64_t entropy);

}  // namespace stakeboard::sim
