// The chain on its own: generated wallets, heights, amounts on the wire, and what the methods refuse.
#include <set>

#include <gtest/gtest.h>

#include "chain.h"
#include "sim_test_support.h"

namespace stakeboard::sim {
namespace {

using nlohmann::json;
using test::ManualClock;

// Tests that move time give this same value to ManualClock, so that AdvanceBlocks(1) raises the
// chain's height by exactly one.
constexpr auto BlockTime = std::chrono::seconds(1);
const std::string Password = "pw";

// The initializer is positional, so its order must follow the members of ChainConfig. The 2 and 6
// are the smallest and largest wallet sizes, which the wallet test below checks.
ChainConfig config(uint64_t seed, size_t nodes) {
    return ChainConfig{seed, nodes, 2, 6, Password, BlockTime};
}

// Reads the wallet through the public method, as a client would. Pages start at 1, and 100 entries
// hold every wallet these tests build, so one call is enough. A refused call records a failure and
// yields an empty array.
json accounts(Chain& chain, size_t node) {
    auto list = chain.Call(node, "listaccounts", json{{"page", 1}, {"page_size", 100}});
    EXPECT_TRUE(list.has_value());
    return list.value_or(json::array());
}

// Fetches the list anew on each call, so comparing two calls shows what happened in between. An
// unknown address records a failure and returns an empty object.
json account(Chain& chain, size_t node, const std::string& address) {
    for (const json& a : accounts(chain, node)) {
        if (a["AddrCoin"] == address) {
            return a;
        }
    }
    ADD_FAILURE() << "no account " << address << " on node " << node;
    return json::object();
}

// The first node whose main address has no role and no name deposit, so its figures are easy to follow.
size_t plainNode(Chain& chain) {
    for (size_t node = 0; node < chain.NodeCount(); ++node) {
        const json main = accounts(chain, node)[0];
        // Both conditions are needed: an ordinary address may still have a name deposit locked,
        // which would show in ValueLockup.
        if (main["Type"] == RoleOrdinary && main["ValueLockup"] == 0) {
            return node;
        }
    }
    // ADD_FAILURE does not stop the test, so node 0 is returned merely to let the caller carry on;
    // the test is already marked as failed.
    ADD_FAILURE() << "no plain node";
    return 0;
}

// Comparing the first 20 nodes of a 20-node and a 50-node chain shows that a node's wallet depends
// on the seed and its own position, not on how many nodes follow. Generation must therefore not
// draw on the node count.
TEST(ChainGenesis, SameSeedGivesSameWalletsAndNodeCountDoesNotChangeThem) {
    Chain a(config(42, 20));
    Chain b(config(42, 20));
    Chain more(config(42, 50));
    Chain other(config(43, 20));
    for (size_t node = 0; node < 20; ++node) {
        EXPECT_EQ(accounts(a, node), accounts(b, node)) << node;
        EXPECT_EQ(accounts(a, node), accounts(more, node)) << node;
    }
    EXPECT_NE(accounts(a, 0)[0]["AddrCoin"], accounts(other, 0)[0]["AddrCoin"]);
}

// With 200 wallets from a fixed seed, each size and each role turns up at least once, which the
// set comparisons at the end rely on. A smaller node count or another seed could leave one out.
TEST(ChainGenesis, WalletsHoldTwoToSixNamedAccountsWithConsistentRoles) {
    Chain chain(config(5, 200));
    std::set<size_t> sizes;
    std::set<int64_t> roles;
    std::set<std::string> addresses;
    for (size_t node = 0; node < chain.NodeCount(); ++node) {
        const json list = accounts(chain, node);
        sizes.insert(list.size());
        EXPECT_EQ(list[0]["Name"], "主账户");
        for (size_t i = 0; i < list.size(); ++i) {
            const json& a = list[i];
            EXPECT_EQ(a["Index"], i);
            EXPECT_EQ(a["MainAddrCoin"], list[0]["AddrCoin"]);
            // The set outlives the loop over nodes, so an address must be unique across all
            // wallets, not just within its own.
            EXPECT_TRUE(addresses.insert(a["AddrCoin"].get<std::string>()).second) << "duplicate address";
            const int64_t type = a["Type"];
            roles.insert(type);
            // A role's deposit is locked; an ordinary address locks at most a name deposit.
            const uint64_t lockup = a["ValueLockup"];
            // Witness and community deposits may equal their threshold, but a light deposit has to
            // exceed its own, hence GT instead of GE.
            if (type == RoleWitness) {
                EXPECT_GE(lockup, Thresholds{}.witness);
            } else if (type == RoleCommunity) {
                EXPECT_GE(lockup, Thresholds{}.community);
            } else if (type == RoleLight) {
                EXPECT_GT(lockup, Thresholds{}.light);
            }
        }
    }
    // A std::set is ordered, so begin is the smallest wallet size and rbegin the largest.
    EXPECT_EQ(*sizes.begin(), 2u);
    EXPECT_EQ(*sizes.rbegin(), 6u);
    EXPECT_EQ(roles, (std::set<int64_t>{RoleWitness, RoleCommunity, RoleLight, RoleOrdinary}));
}

// Time moves only through AdvanceBlocks, so the height is exact at every step: after n advances it
// is start + n. The reported highest block may lead by 0 to 3 blocks but must never lag behind.
TEST(ChainHeight, AdvancesEveryBlockAndTheHighestBlockIsSometimesAhead) {
    ManualClock clock(BlockTime);
    Chain chain(config(1, 4), clock.clock());
    const uint64_t start = chain.Height();
    size_t ahead = 0;
    for (uint64_t block = 0; block < 60; ++block) {
        EXPECT_EQ(chain.Height(), start + block);
        const json info = chain.Call(2, "getinfo", json::object()).value();
        EXPECT_EQ(info["CurrentBlock"], start + block);
        const uint64_t highest = info["HighestBlock"];
        EXPECT_GE(highest, start + block);
        EXPECT_LE(highest, start + block + 3);
        // Counts the blocks at which the highest block was strictly ahead. The two checks after
        // the loop require some such blocks, but not all 60, so a constant lead or no lead at all
        // would fail.
        ahead += highest > start + block ? 1 : 0;
        clock.AdvanceBlocks(1);
    }
    EXPECT_GT(ahead, 0u);
    EXPECT_LT(ahead, 60u);
}

// Scaling 0.29 by 100000000 in a double gives 28999999.999999996. Truncation would send 28999999
// and lose a unit; rounding gives 29000000.
TEST(ChainAmounts, FractionsOfAUnitOnTheWireAreRoundedToTheNearestUnit) {
    Chain chain(config(3, 2));
    const size_t node = plainNode(chain);
    const std::string from = accounts(chain, node)[0]["AddrCoin"];
    const std::string to = accounts(chain, node)[1]["AddrCoin"];
    const uint64_t before = account(chain, node, from)["Value"];
    const uint64_t toBefore = account(chain, node, to)["Value"];
    // 0.29 coin and 0.1 coin as a sender scales them with a double.
    const json params = json::parse(
        R"({"srcaddress":"","address":"","changeaddress":"","amount":28999999.999999996,"gas":10000000.000000002,
            "frozen_height":7,"pwd":"pw"})");
    json call = params;
    call["srcaddress"] = from;
    // The change goes back to the source, so its balance falls by just amount plus gas: 29000000 +
    // 10000000 = 39000000.
    call["changeaddress"] = from;
    call["address"] = to;
    const json sent = chain.Call(node, "sendtoaddress", call).value();
    EXPECT_EQ(sent["g"], 10000000u);
    EXPECT_EQ(sent["vot"][0]["value"], 29000000u);
    EXPECT_EQ(account(chain, node, from)["Value"], before - 39000000);
    EXPECT_EQ(account(chain, node, to)["Value"], toBefore + 29000000);
}

// With two nodes, 1 - node is always the other one, so the receiver's wallet is separate from the
// sender's and the sender's change cannot blur its figures.
TEST(ChainTransfer, FrozenCoinsBecomeSpendableAtTheirHeight) {
    ManualClock clock(BlockTime);
    Chain chain(config(3, 2), clock.clock());
    const size_t node = plainNode(chain);
    const std::string from = accounts(chain, node)[0]["AddrCoin"];
    const std::string to = accounts(chain, 1 - node)[0]["AddrCoin"];
    const json before = account(chain, 1 - node, to);
    const uint64_t until = chain.Height() + 3;
    ASSERT_TRUE(chain.Call(node, "sendtoaddress",
                           json{{"srcaddress", from},
                                {"address", to},
                                {"changeaddress", from},
                                {"amount", 500},
                                {"gas", 1},
                                {"frozen_height", until},
                                {"pwd", Password}}));
    // The credit shows up at once, but under ValueFrozen; Value must not count it until the height
    // is reached.
    EXPECT_EQ(account(chain, 1 - node, to)["ValueFrozen"], before["ValueFrozen"].get<uint64_t>() + 500);
    EXPECT_EQ(account(chain, 1 - node, to)["Value"], before["Value"]);
    // AccountsStandThrough gives the last height at which the figures still hold. If the chain
    // starts at height 100, the coins come free at 103 and the list stands through 102.
    EXPECT_EQ(chain.AccountsStandThrough(1 - node), until - 1);
    // Two blocks bring the chain to until - 1, the last height at which the coins are locked; the
    // third block reaches until and moves them to Value.
    clock.AdvanceBlocks(2);
    EXPECT_EQ(account(chain, 1 - node, to)["Value"], before["Value"]);
    clock.AdvanceBlocks(1);
    EXPECT_EQ(account(chain, 1 - node, to)["Value"], before["Value"].get<uint64_t>() + 500);
    // The next credit frozen at genesis comes free 20 blocks or more after the start.
    EXPECT_GT(chain.AccountsStandThrough(1 - node), until);
}

TEST(ChainRequests, MalformedParametersAreRefusedWithAMessage) {
    Chain chain(config(3, 1));
    const std::string main = accounts(chain, 0)[0]["AddrCoin"];
    // The baseline request. Each sendtoaddress case copies it and changes only what it is about,
    // so the refusal can be put down to that change.
    const json good{{"srcaddress", main}, {"address", "VNelsewhere"}, {"changeaddress", main}, {"amount", 5},
                    {"gas", 1},           {"frozen_height", 7},       {"pwd", Password}};
    struct Case {
        const char* what;
        json params;
        int64_t code;
    };
    const std::vector<Case> cases = {
        {"missing amount",
         [&] {
             json p = good;
             p.erase("amount");
             return p;
         }(),
         codes::BadRequest},
        {"negative amount",
         [&] {
             json p = good;
             p["amount"] = -5;
             return p;
         }(),
         codes::BadRequest},
        {"text amount",
         [&] {
             json p = good;
             p["amount"] = "5";
             return p;
         }(),
         codes::BadRequest},
        {"infinite-like amount",
         [&] {
             json p = good;
             // This is a finite number that JSON can carry, but it is far beyond the 64-bit range,
             // so it has to be refused before any conversion to an integer.
             p["amount"] = 1e300;
             return p;
         }(),
         codes::BadRequest},
        {"zero amount",
         [&] {
             json p = good;
             p["amount"] = 0;
             return p;
         }(),
         codes::BadRequest},
        {"empty recipient",
         [&] {
             json p = good;
             p["address"] = "";
             return p;
         }(),
         codes::BadRequest},
        {"foreign source",
         [&] {
             json p = good;
             p["srcaddress"] = "VNnotmine";
             // The change address moves along with the source, so the two still agree and the case
             // is about a wallet that does not own the address.
             p["changeaddress"] = "VNnotmine";
             return p;
         }(),
         codes::NotFound},
        {"too much",
         [&] {
             json p = good;
             // 2^62 fits in an unsigned 64-bit value, so the request is well formed and fails only
             // against the balance. That is why NotEnough is expected here and not BadRequest.
             p["amount"] = uint64_t{1} << 62;
             return p;
         }(),
         codes::NotEnough},
    };
    for (const Case& c : cases) {
        const CallResult result = chain.Call(0, "sendtoaddress", c.params);
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error().code, c.code) << c.what;
        EXPECT_FALSE(result.error().message.empty()) << c.what;
    }
    const CallResult unknown = chain.Call(0, "getbalance", json::object());
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().code, codes::UnknownMethod);
}

TEST(ChainRequests, AccountListIsPaged) {
    Chain chain(config(9, 1));
    // Eight new addresses on top of at least two generated ones give ten or more, so the second
    // page of four is sure to be full.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(chain.Call(0, "getnewaddress", json{{"password", Password}, {"name", "n" + std::to_string(i)}}));
    }
    const json all = accounts(chain, 0);
    ASSERT_GE(all.size(), 10u);
    const json second = chain.Call(0, "listaccounts", json{{"page", 2}, {"page_size", 4}}).value();
    ASSERT_EQ(second.size(), 4u);
    // Page 2 with four entries per page starts at index (2 - 1) * 4 = 4.
    EXPECT_EQ(second[0], all[4]);
    // Page numbers start at 1; page 0 is an error rather than another name for the first page.
    EXPECT_FALSE(chain.Call(0, "listaccounts", json{{"page", 0}, {"page_size", 4}}).has_value());
}

TEST(ChainStatistics, FiguresFollowDepositsAndTransfersKeepTheSupply) {
    ManualClock clock(BlockTime);
    Chain chain(config(11, 30), clock.clock());
    const size_t node = plainNode(chain);
    const json before = chain.BlockBase();
    const std::string main = accounts(chain, node)[0]["AddrCoin"];
    ASSERT_TRUE(chain.Call(node, "sendtoaddress",
                           json{{"srcaddress", main},
                                {"address", "VNoutsider"},
                                {"changeaddress", main},
                                {"amount", 7 * CoinUnits},
                                {"gas", 3},
                                {"frozen_height", 7},
                                {"pwd", Password}}));
    // The whole object is compared, so neither the amount nor the gas of a transfer to an address
    // outside the wallet may change a single figure. The clock stands still, so no reward can slip
    // in.
    EXPECT_EQ(chain.BlockBase(), before);
    // The amount is exactly the witness threshold, the least that gives the role. A plain node is
    // needed because its main address holds no role yet.
    ASSERT_TRUE(chain.Call(
        node, "depositin",
        json{{"amount", Thresholds{}.witness}, {"gas", 10}, {"pwd", Password}, {"rate", 5}, {"payload", "w"}}));
    const json after = chain.BlockBase();
    EXPECT_EQ(after["wn"], before["wn"].get<uint64_t>() + 1);
    EXPECT_EQ(after["pt"], before["pt"].get<uint64_t>() + Thresholds{}.witness);
    EXPECT_EQ(after["bc"], before["bc"]);
    EXPECT_EQ(after["cn"], before["cn"]);
    // Community rewards accrue with the blocks and add to the supply.
    clock.AdvanceBlocks(10);
    // The expected growth uses the counts read before the deposit. The new witness adds no term of
    // its own, so ten blocks add only the community and light rewards.
    EXPECT_EQ(chain.BlockBase()["bc"].get<uint64_t>(), before["bc"].get<uint64_t>() +
                                                           10 * CommunityRewardPerBlock * before["cn"].get<uint64_t>() +
                                                           10 * LightRewardPerBlock * before["ln"].get<uint64_t>());
}

}  // namespace
}  // namespace stakeboard::sim
