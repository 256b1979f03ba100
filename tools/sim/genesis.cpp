/*
 * Builds the simulated chain's first state from a seed, using a small generator in place of the
 * standard library's so that the number sequence is fixed by this code. BuildGenesis first creates
 * witnesses and communities that belong to no wallet, then gives each node its own generator and
 * draws its accounts, role and name from it. Those draws share one running state, so adding,
 * removing or moving a draw changes everything drawn later for that node.
 */
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "chain_state.h"

namespace stakeboard::sim {

namespace {

// A splitmix64 generator: state is a plain counter stepped by a fixed odd constant, and the number
// returned is a scrambled copy of it. Any starting state works, zero included.
struct Rng {
    uint64_t state;
    uint64_t Next() {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The result lies in 0 to bound - 1. A zero bound gives 0 without dividing and without using
    // up a draw.
    uint64_t Below(uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }
};

constexpr std::array<std::string_view, 9> accountNames = {
    "", "储备", "运营", "冷钱包", "团队", "奖励", "测试", "", "备用",
};

// A whole number of coins plus a random fraction, in base units. With low 1 and span 500 the
// result is at least 1 coin and less than 501.
uint64_t coins(Rng& rng, uint64_t low, uint64_t span) {
    return (low + rng.Below(span)) * CoinUnits + rng.Below(CoinUnits);
}

}  // namespace

uint64_t Mix(uint64_t a, uint64_t b) {
    // The multiplier is odd, so for a fixed a, different values of b give different starting
    // states and different results. The product wraps at 64 bits, which is intended arithmetic for
    // unsigned values.
    Rng rng{a ^ (b * 0xD1B54A32D192ED03ull)};
    rng.Next();
    return rng.Next();
}

std::string MakeAddress(uint64_t entropy) {
    static constexpr std::string_view alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    Rng rng{entropy};
    std::string address = "VN";
    for (int i = 0; i < 33; ++i) {
        address += alphabet[rng.Below(alphabet.size())];
    }
    return address;
}

ChainState BuildGenesis(const GenesisParams& params) {
    ChainState state;
    // The height lies between 100,000 and 199,999; seed 1 gives 100,001. That leaves room for the
    // subtractions from h0 below, at most 9,999 blocks, which would wrap around if the height were
    // small.
    state.genesisHeight = 100'000 + params.seed % 100'000;
    const uint64_t h0 = state.genesisHeight;
    const Thresholds& t = state.thresholds;
    state.outside = 50'000'000 * CoinUnits;

    // Roles held outside the simulated wallets, so that every node finds witnesses and community nodes.
    std::vector<std::string> genesisWitnesses;
    for (uint64_t i = 0; i < 3; ++i) {
        // The offsets 0xA000 and 0xB000 keep these addresses apart from the node generators, which
        // are seeded with node + 1, as long as that stays below 40,960.
        std::string address = MakeAddress(Mix(params.seed, 0xA000 + i));
        state.witnesses[address] = WitnessEntry{fmt::format("创世见证人{}", i + 1), t.witness, 10.0 + i,
                                                1'700'000'000 + static_cast<int64_t>(i) * 600};
        genesisWitnesses.push_back(std::move(address));
    }
    std::vector<std::string> genesisCommunities;
    for (uint64_t i = 0; i < 2; ++i) {
        std::string address = MakeAddress(Mix(params.seed, 0xB000 + i));
        // Start heights lie in the past, but accruedTo is h0 with nothing accrued or paid, so no
        // reward is recorded for the blocks before genesis.
        state.communities[address] = CommunityEntry{
            fmt::format("创世社区{}", i + 1), genesisWitnesses[i], t.community, 20.0, h0 - 5'000, 0, 0, h0};
        genesisCommunities.push_back(std::move(address));
    }

    state.wallets.resize(params.nodes);
    for (size_t node = 0; node < params.nodes; ++node) {
        Rng rng{Mix(params.seed, node + 1)};
        Wallet& wallet = state.wallets[node];
        // Both ends are included: 2 and 6 give 2 + (0 to 4). This needs maxAccounts not below
        // minAccounts, or the subtraction wraps, and at least one account, because accounts[0] is
        // used below.
        const size_t count = params.minAccounts + rng.Below(params.maxAccounts - params.minAccounts + 1);
        for (size_t j = 0; j < count; ++j) {
            Account account;
            account.address = MakeAddress(rng.Next());
            account.name = j == 0 ? "主账户" : std::string(accountNames[rng.Below(accountNames.size())]);
            account.value = j == 0 ? coins(rng, 20'000, 60'000) : coins(rng, 0, 5'000);
            if (rng.Below(4) == 0) {
                // Unlocks between 20 and 419 blocks after genesis. A braced list is evaluated left
                // to right, so the amount is drawn before the height.
                account.frozen.push_back(FrozenCredit{coins(rng, 1, 500), h0 + 20 + rng.Below(400)});
            }
            wallet.accounts.push_back(std::move(account));
        }

        // Of ten equally likely rolls, 0 and 1 make a witness, 2 and 3 a community, 4 to 6 a light
        // node, and the rest leave the wallet ordinary. A wallet with a single account stays
        // ordinary on rolls 2 to 6 too, since those roles go to the second account.
        const uint64_t role = rng.Below(10);
        if (role < 2) {
            Account& main = wallet.accounts[0];
            main.type = RoleWitness;
            // Deposits are added on top of the spendable value, not taken out of it, so a role
            // does not depend on what the account happened to draw.
            main.lockup += t.witness;
            state.witnesses[main.address] = WitnessEntry{fmt::format("见证人{}", node), t.witness, 10.0,
                                                         1'700'000'000 + static_cast<int64_t>(node)};
        } else if (role < 4 && count >= 2) {
            Account& second = wallet.accounts[1];
            second.type = RoleCommunity;
            second.lockup += t.community;
            // Node communities back only genesis witnesses, and light nodes below vote only for
            // genesis communities. Pointing at another node's role would make a wallet depend on
            // how many nodes exist.
            state.communities[second.address] = CommunityEntry{fmt::format("社区{}", node),
                                                               genesisWitnesses[rng.Below(genesisWitnesses.size())],
                                                               t.community,
                                                               15.0,
                                                               h0 - rng.Below(1'000),
                                                               0,
                                                               0,
                                                               h0};
        } else if (role < 7 && count >= 2) {
            Account& second = wallet.accounts[1];
            second.type = RoleLight;
            const uint64_t votes = (1 + rng.Below(100)) * CoinUnits;
            second.lockup += t.light + votes;
            state.lights[second.address] = LightEntry{fmt::format("轻节点{}", node),
                                                      genesisCommunities[rng.Below(genesisCommunities.size())],
                                                      t.light,
                                                      votes,
                                                      0,
                                                      0,
                                                      h0};
        }
        if (rng.Below(5) == 0) {
            Account& main = wallet.accounts[0];
            // Added rather than assigned, because the main account may already hold a witness
            // deposit. The name is at most 9,999 blocks old, so at least 990,001 blocks of its
            // validity remain.
            main.lockup += t.name;
            state.names[fmt::format("node{}.vorn", node)] = NameEntry{
                main.address, {main.address}, {main.address}, h0 - rng.Below(10'000), NameValidityBlocks, t.name};
        }
    }
    return state;
}

}  // namespace stakeboard::sim
