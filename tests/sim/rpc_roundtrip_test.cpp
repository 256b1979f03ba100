// The running simulator driven through the project's RPC client: every method, and what it changes.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "chain_state.h"
#include "sim_test_support.h"

namespace stakeboard::sim {
namespace {

using test::RunningSim;

// Amounts and fees in base units, as the client sends them.
constexpr uint64_t Fee = 10000000;
// The fee as it shows in balances, also in base units: 10000000, a tenth of Coin.
constexpr uint64_t FeeUnits = Fee;
constexpr uint64_t Coin = 100000000;

// Starts a simulator of six nodes for each test, since gtest builds a new fixture object per test;
// deposits and names made by one test never reach another. Tests act through net.Client(node), the
// RPC client of that node's wallet, and read the outcome back with net.Accounts and net.Account.
// They move the block height with AdvanceBlocks, which lets them expect exact rewards and heights.
class SimRoundTrip : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a simulator
    // that did not start.
    void SetUp() override { ASSERT_TRUE(net.started()); }

    // A fresh address of `node`'s wallet funded with `coins` from the main address.
    std::string fundedAddress(size_t node, const std::string& name, uint64_t units) {
        const auto client = net.Client(node);
        const auto before = net.Accounts(node);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do.
        EXPECT_TRUE(client.GetNewAddress(pwd, name).has_value());
        const auto after = net.Accounts(node);
        EXPECT_EQ(after.size(), before.size() + 1);
        // A new address is appended, so the last entry is the one just made and entry 0 is still
        // the main address.
        const std::string address = after.back().AddrCoin;
        EXPECT_TRUE(client.SendToAddress(after[0].AddrCoin, address, pwd, 0, units, Fee).has_value());
        return address;
    }

    RunningSim net{6};
    // Declared after net because members are initialised in this order and the password is read
    // from it.
    const std::string pwd = net.WalletPassword();
};

TEST_F(SimRoundTrip, QueriesDescribeTheWalletAndTheChain) {
    const auto client = net.Client(0);
    const auto info = client.GetInfo();
    ASSERT_TRUE(info.has_value()) << info.error().message;
    EXPECT_EQ(info->CurrentBlock, net.sim().chain().Height());
    EXPECT_GE(info->HighestBlock, info->CurrentBlock);
    EXPECT_EQ(info->BlockTime, 1000000000u);
    const Thresholds thresholds;
    EXPECT_EQ(info->WitnessNode, thresholds.witness);
    EXPECT_EQ(info->CommunityNode, thresholds.community);
    EXPECT_EQ(info->LightNode, thresholds.light);
    EXPECT_EQ(info->NameDepositMin, thresholds.name);

    const auto accounts = net.Accounts(0);
    ASSERT_GE(accounts.size(), 2u);
    ASSERT_LE(accounts.size(), 6u);
    // The wallet totals of GetInfo are the sums over its accounts, with spendable and locked
    // amounts kept apart.
    uint64_t balance = 0;
    uint64_t lockup = 0;
    for (size_t i = 0; i < accounts.size(); ++i) {
        EXPECT_EQ(accounts[i].Index, static_cast<int64_t>(i));
        EXPECT_EQ(accounts[i].MainAddrCoin, accounts[0].AddrCoin);
        // Types as these tests use them: 1 witness, 2 community node, 3 light node, 4 an address
        // with no role.
        EXPECT_GE(accounts[i].Type, 1);
        EXPECT_LE(accounts[i].Type, 4);
        balance += accounts[i].Value;
        lockup += accounts[i].ValueLockup;
    }
    EXPECT_EQ(info->Balance, balance);
    EXPECT_EQ(info->BalanceLockup, lockup);

    net.AdvanceBlocks(4);
    // The step of exactly four holds only while no block arrives except through AdvanceBlocks.
    EXPECT_EQ(client.GetInfo()->CurrentBlock, info->CurrentBlock + 4);

    const auto witnesses = client.GetWitnessesList();
    ASSERT_TRUE(witnesses.has_value()) << witnesses.error().message;
    EXPECT_GE(witnesses->size(), 3u);  // the genesis witnesses at least
    const auto communities = client.GetAllCommunityAddr();
    ASSERT_TRUE(communities.has_value()) << communities.error().message;
    ASSERT_GE(communities->size(), 2u);
    const auto detail = client.GetCommunityNodeDetail(communities->front().Address);
    // Two layers: the outer result tells whether the call succeeded, the inner optional whether
    // the address has a record.
    ASSERT_TRUE(detail.has_value()) << detail.error().message;
    ASSERT_TRUE(detail->has_value());
    EXPECT_EQ((*detail)->Name, communities->front().Name);
    EXPECT_TRUE(std::any_of(witnesses->begin(), witnesses->end(),
                            [&](const rpc::WitnessVO& w) { return w.Addr == (*detail)->WitnessAddr; }));
    // An ordinary address has no role details: no record and no error.
    const size_t plain = net.PlainNode();
    const std::string main = net.Accounts(plain)[0].AddrCoin;
    EXPECT_FALSE(net.Client(plain).GetCommunityNodeDetail(main)->has_value());
    EXPECT_FALSE(net.Client(plain).GetLightNodeDetail(main)->has_value());
}

TEST_F(SimRoundTrip, TransferMovesCoinsChargesTheFeeAndFreezesWhenAsked) {
    const size_t from = net.PlainNode();
    const size_t to = (from + 1) % net.options().nodes;
    const std::string source = net.Accounts(from)[0].AddrCoin;
    const std::string target = net.Accounts(to)[0].AddrCoin;
    const auto sourceBefore = net.Account(from, source);
    const auto targetBefore = net.Account(to, target);

    // 0.29 coin travels as 29000000 units and arrives as such.
    const auto sent = net.Client(from).SendToAddress(source, target, pwd, 0, 29000000, Fee);
    ASSERT_TRUE(sent.has_value()) << sent.error().message;
    EXPECT_EQ(sent->G, FeeUnits);
    // The sender pays the fee on top of the amount: 29000000 + 10000000 leaves the source, while
    // the target gets the full 29000000.
    EXPECT_EQ(net.Account(from, source).Value, sourceBefore.Value - 29000000 - FeeUnits);
    EXPECT_EQ(net.Account(to, target).Value, targetBefore.Value + 29000000);

    // A height in the fourth argument freezes the coins until the chain reaches it; the 0 above
    // means spendable at once.
    const uint64_t until = net.sim().chain().Height() + 2;
    ASSERT_TRUE(net.Client(from).SendToAddress(source, target, pwd, until, 3 * Coin, Fee).has_value());
    // Frozen coins are counted apart: they show in ValueFrozen, and Value stays put until they
    // thaw.
    EXPECT_EQ(net.Account(to, target).ValueFrozen, targetBefore.ValueFrozen + 300000000);
    EXPECT_EQ(net.Account(to, target).Value, targetBefore.Value + 29000000);
    // A block later the same request may be answered from the reply kept at the height before: still frozen.
    net.AdvanceBlocks(1);
    EXPECT_EQ(net.Account(to, target).ValueFrozen, targetBefore.ValueFrozen + 300000000);
    net.AdvanceBlocks(1);
    // The second block brings the chain to the height in until, and the frozen coins move to
    // Value: 29000000 + 300000000 = 329000000.
    EXPECT_EQ(net.Account(to, target).ValueFrozen, targetBefore.ValueFrozen);
    EXPECT_EQ(net.Account(to, target).Value, targetBefore.Value + 329000000);
}

TEST_F(SimRoundTrip, WitnessDepositMakesAndUnmakesAWitness) {
    const size_t node = net.PlainNode();
    const auto client = net.Client(node);
    // Depositin names no address; it acts on the wallet's main address, which is why entry 0 is
    // watched.
    const auto before = net.Accounts(node)[0];
    const uint64_t deposit = Thresholds{}.witness;

    ASSERT_TRUE(client.Depositin(pwd, "witness-x", deposit, Fee, 35).has_value());
    const auto witness = net.Account(node, before.AddrCoin);
    EXPECT_EQ(witness.Type, 1);
    EXPECT_EQ(witness.ValueLockup, before.ValueLockup + Thresholds{}.witness);
    // The deposit moves from Value to ValueLockup, and the fee is gone from both.
    EXPECT_EQ(witness.Value, before.Value - Thresholds{}.witness - FeeUnits);
    const auto list = client.GetWitnessesList().value();
    const auto entry = std::find_if(list.begin(), list.end(), [&](auto& w) { return w.Addr == before.AddrCoin; });
    ASSERT_NE(entry, list.end());
    EXPECT_EQ(entry->Payload, "witness-x");

    const auto again = client.Depositin(pwd, "witness-y", deposit, Fee, 0);
    ASSERT_FALSE(again.has_value());
    EXPECT_NE(again.error().message.find("already a witness"), std::string::npos) << again.error().message;

    ASSERT_TRUE(client.Depositout("", pwd, deposit, Fee).has_value());
    const auto after = net.Account(node, before.AddrCoin);
    EXPECT_EQ(after.Type, 4);
    EXPECT_EQ(after.ValueLockup, before.ValueLockup);
    // Two fees, for the deposit and the withdrawal, 20000000 in all. The refused second deposit
    // must cost nothing, or this sum would be off.
    EXPECT_EQ(after.Value, before.Value - 2 * FeeUnits);
    const auto list2 = client.GetWitnessesList().value();
    EXPECT_TRUE(std::none_of(list2.begin(), list2.end(), [&](auto& w) { return w.Addr == before.AddrCoin; }));
}

TEST_F(SimRoundTrip, CommunityNodeBacksAWitnessEarnsAndWithdraws) {
    const size_t node = net.PlainNode();
    const auto client = net.Client(node);
    const std::string address = net.Accounts(node)[0].AddrCoin;
    const std::string witness = client.GetWitnessesList().value().front().Addr;
    const uint64_t deposit = Thresholds{}.community;

    // The first argument picks the kind of vote and is not the account type: 1 makes a community
    // node, which then shows as type 2; 3 makes a light node, type 3; 2 is a light node voting for
    // a community.
    ASSERT_TRUE(client.VoteIn(1, address, witness, pwd, deposit, Fee, 20, "社区甲").has_value());
    EXPECT_EQ(net.Account(node, address).Type, 2);
    const auto all = client.GetAllCommunityAddr().value();
    EXPECT_TRUE(
        std::any_of(all.begin(), all.end(), [&](auto& c) { return c.Address == address && c.Name == "社区甲"; }));
    auto detail = client.GetCommunityNodeDetail(address).value();
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->Deposit, Thresholds{}.community);
    EXPECT_EQ(detail->WitnessAddr, witness);
    EXPECT_DOUBLE_EQ(detail->RewardRatio, 20);
    EXPECT_EQ(detail->FrozenReward, 0u);

    net.AdvanceBlocks(10);
    detail = client.GetCommunityNodeDetail(address).value();
    ASSERT_TRUE(detail.has_value());
    // Reward builds up per block from the deposit on, and none was made before AdvanceBlocks, so
    // ten blocks give exactly ten rewards.
    EXPECT_EQ(detail->FrozenReward, 10 * CommunityRewardPerBlock);
    const uint64_t valueBefore = net.Account(node, address).Value;
    ASSERT_TRUE(client.CommunityDistribute(address, pwd, Fee).has_value());
    EXPECT_EQ(net.Account(node, address).Value, valueBefore + 10 * CommunityRewardPerBlock - FeeUnits);
    detail = client.GetCommunityNodeDetail(address).value();
    EXPECT_EQ(detail->FrozenReward, 0u);
    // Distribution moves the amount from FrozenReward to Reward, which keeps what has been paid
    // out.
    EXPECT_EQ(detail->Reward, 10 * CommunityRewardPerBlock);

    ASSERT_TRUE(client.VoteOut(1, address, pwd, "", deposit, Fee).has_value());
    const auto after = net.Account(node, address);
    EXPECT_EQ(after.Type, 4);
    EXPECT_EQ(after.ValueLockup, 0u);
    EXPECT_FALSE(client.GetCommunityNodeDetail(address).value().has_value());
}

TEST_F(SimRoundTrip, LightNodeDepositsVotesAndWithdraws) {
    const size_t node = net.PlainNode();
    const auto client = net.Client(node);
    // A separate address takes the light role, so the main address keeps its own. The 100 coins
    // must cover the light deposit, 25 coins of votes and the fees of the calls.
    const std::string light = fundedAddress(node, "light", 100 * Coin);
    const auto community = client.GetAllCommunityAddr().value().front();
    const uint64_t deposit = Thresholds{}.light;

    ASSERT_TRUE(client.VoteIn(3, light, "", pwd, deposit, Fee, 0, "轻节点甲").has_value());
    EXPECT_EQ(net.Account(node, light).Type, 3);
    auto detail = client.GetLightNodeDetail(light).value();
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->Name, "轻节点甲");
    EXPECT_EQ(detail->CommunityAddr, "");

    // The community may already have light nodes, so the test checks for one more and not for a
    // fixed number.
    const uint64_t lightsBefore = client.GetCommunityNodeDetail(community.Address).value()->LightCount;
    ASSERT_TRUE(client.VoteIn(2, light, community.Address, pwd, 25 * Coin, Fee, 0, "").has_value());
    detail = client.GetLightNodeDetail(light).value();
    EXPECT_EQ(detail->CommunityAddr, community.Address);
    EXPECT_EQ(detail->CommunityName, community.Name);
    EXPECT_EQ(detail->Vote, 2500000000u);
    EXPECT_EQ(client.GetCommunityNodeDetail(community.Address).value()->LightCount, lightsBefore + 1);
    EXPECT_EQ(net.Account(node, light).ValueLockup, Thresholds{}.light + 2500000000u);

    net.AdvanceBlocks(3);
    EXPECT_EQ(client.GetLightNodeDetail(light).value()->FrozenReward, 3 * LightRewardPerBlock);
    // Despite its name the call pays out light nodes too.
    ASSERT_TRUE(client.CommunityDistribute(light, pwd, Fee).has_value());
    EXPECT_EQ(client.GetLightNodeDetail(light).value()->FrozenReward, 0u);

    ASSERT_TRUE(client.VoteOut(2, light, pwd, "", 5 * Coin, Fee).has_value());
    // Taking back 5 of 25 coins leaves 20, and the light node keeps voting with them.
    EXPECT_EQ(client.GetLightNodeDetail(light).value()->Vote, 2000000000u);
    // The deposit is withdrawn while 20 coins still vote; those are released as well, since
    // nothing may stay locked.
    ASSERT_TRUE(client.VoteOut(3, light, pwd, "", deposit, Fee).has_value());
    EXPECT_EQ(net.Account(node, light).Type, 4);
    EXPECT_EQ(net.Account(node, light).ValueLockup, 0u);
    EXPECT_FALSE(client.GetLightNodeDetail(light).value().has_value());
}

TEST_F(SimRoundTrip, NamesAreRegisteredUpdatedRenewedTransferredAndCancelled) {
    const size_t node = net.PlainNode();
    const size_t other = (node + 1) % net.options().nodes;
    const auto client = net.Client(node);
    const std::string owner = net.Accounts(node)[0].AddrCoin;
    const std::string receiver = net.Accounts(other)[0].AddrCoin;
    const uint64_t deposit = Thresholds{}.name;
    // Compared with twice below: the lockup rises by the deposit on registration and must return
    // to this value when the name is handed over.
    const uint64_t lockupBefore = net.Account(node, owner).ValueLockup;

    // Net ids travel as one text split at commas, and the empty last argument gives an empty list
    // of addresses.
    ASSERT_TRUE(client.NameInReg(owner, pwd, "alice", "n1,n2", deposit, Fee, "").has_value());
    auto found = client.FindName("alice").value();
    EXPECT_EQ(found.Owner, owner);
    EXPECT_EQ(found.NetIds, (std::vector<std::string>{"n1", "n2"}));
    EXPECT_TRUE(found.AddrCoins.empty());
    EXPECT_EQ(found.Height, net.sim().chain().Height());
    EXPECT_EQ(found.NameOfValidity, NameValidityBlocks);
    EXPECT_EQ(net.Account(node, owner).ValueLockup, lockupBefore + Thresholds{}.name);
    const auto names = client.GetNames().value();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](auto& n) { return n.Name == "alice"; }));
    const auto taken = client.NameInReg(owner, pwd, "alice", "", deposit, Fee, "");
    ASSERT_FALSE(taken.has_value());
    EXPECT_NE(taken.error().message.find("already registered"), std::string::npos);

    // An update replaces both lists instead of adding to them: n1 and n2 are gone, only n3 is
    // left.
    ASSERT_TRUE(client.NameInUpdate(owner, pwd, "alice", "n3", Fee, "c1,c2").has_value());
    found = client.FindName("alice").value();
    EXPECT_EQ(found.NetIds, (std::vector<std::string>{"n3"}));
    EXPECT_EQ(found.AddrCoins, (std::vector<std::string>{"c1", "c2"}));

    // Without new blocks the renewed height would equal the one set at registration, and the check
    // would prove nothing.
    net.AdvanceBlocks(7);
    ASSERT_TRUE(client.NameInRenew(owner, pwd, "alice", Fee).has_value());
    EXPECT_EQ(client.FindName("alice").value().Height, net.sim().chain().Height());

    // The address given is the new owner; the call goes to the wallet that holds the name now.
    ASSERT_TRUE(client.NameInTransfer(receiver, pwd, "alice", Fee).has_value());
    EXPECT_EQ(client.FindName("alice").value().Owner, receiver);
    EXPECT_EQ(net.Account(node, owner).ValueLockup, lockupBefore);
    // GetNames covers one wallet only, so the name leaves this list and turns up in the other,
    // while FindName sees it from either side.
    const auto mine = client.GetNames().value();
    EXPECT_TRUE(std::none_of(mine.begin(), mine.end(), [](auto& n) { return n.Name == "alice"; }));
    const auto theirs = net.Client(other).GetNames().value();
    EXPECT_TRUE(std::any_of(theirs.begin(), theirs.end(), [](auto& n) { return n.Name == "alice"; }));

    // Only the owner's wallet can cancel it.
    EXPECT_FALSE(client.NameOut(receiver, pwd, "alice", Fee).has_value());
    ASSERT_TRUE(net.Client(other).NameOut(receiver, pwd, "alice", Fee).has_value());
    // Looking up an unknown name is no error: the call succeeds with a record whose Name is empty.
    EXPECT_EQ(client.FindName("alice").value().Name, "");
}

TEST_F(SimRoundTrip, NewAddressPublicKeyAndMultiSignatureAddress) {
    const auto client = net.Client(1);
    const size_t count = net.Accounts(1).size();
    ASSERT_TRUE(client.GetNewAddress(pwd, "备用2").has_value());
    const auto accounts = net.Accounts(1);
    ASSERT_EQ(accounts.size(), count + 1);
    EXPECT_EQ(accounts.back().Name, "备用2");
    EXPECT_EQ(accounts.back().Type, 4);
    EXPECT_EQ(accounts.back().Value, 0u);

    const auto key = client.GetPublicKey(accounts[0].AddrCoin);
    ASSERT_TRUE(key.has_value()) << key.error().message;
    ASSERT_TRUE(key->contains("puk"));
    EXPECT_EQ(key->at("puk").size(), 66u);
    // The key belongs to the address: asking again gives the same one, another address gives
    // another.
    EXPECT_EQ(client.GetPublicKey(accounts[0].AddrCoin).value(), *key);
    EXPECT_NE(client.GetPublicKey(accounts[1].AddrCoin).value(), *key);
    EXPECT_FALSE(client.GetPublicKey(net.Accounts(2)[0].AddrCoin).has_value());  // not this wallet's

    // Entry 1 exists in any case, as GetNewAddress above added an address behind the main one.
    const std::string other = client.GetPublicKey(accounts[1].AddrCoin).value().at("puk");
    const auto made = client.CreateMultsignAddress(accounts[0].AddrCoin, pwd, "联名", Fee, {key->at("puk"), other});
    ASSERT_TRUE(made.has_value()) << made.error().message;
    ASSERT_TRUE(made->MultAddress.has_value());
    const std::string multisign = *made->MultAddress;
    EXPECT_EQ(net.Account(1, multisign).Name, "联名");
    EXPECT_FALSE(client.CreateMultsignAddress(accounts[0].AddrCoin, pwd, "one", Fee, {other}).has_value());
}

TEST_F(SimRoundTrip, WrongRpcCredentialsGetUnauthorized) {
    const std::string endpoint = test::Endpoint(net.options().basePort);
    // Wrong password, wrong user, nothing at all, and the right user in capitals: user names are
    // matched by exact letter case.
    for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
             {"operator", "wrong"}, {"someone", "rpc-secret"}, {"", ""}, {"OPERATOR", "rpc-secret"}}) {
        const auto info = rpc::NewClient(endpoint, user, password).GetInfo();
        ASSERT_FALSE(info.has_value()) << user;
        EXPECT_EQ(info.error().message, "401 Unauthorized") << user;
    }
}

TEST_F(SimRoundTrip, WrongWalletPasswordIsRefusedByEveryWalletMethod) {
    const size_t node = net.PlainNode();
    const auto c = net.Client(node);
    const std::string main = net.Accounts(node)[0].AddrCoin;
    const std::string bad = "not-the-password";
    // Each call is reduced to a Status so that one loop can run them all; the two that return a
    // value drop it and pass on the error. Other arguments would fail too, such as the
    // unregistered name n and the keys a and b, so the password has to be checked first to give
    // the expected message.
    const std::vector<std::pair<const char*, std::function<Status()>>> calls = {
        {"getnewaddress", [&] { return c.GetNewAddress(bad, "x"); }},
        {"sendtoaddress",
         [&] {
             auto r = c.SendToAddress(main, main, bad, 0, Coin, Fee);
             return r ? Status{} : std::unexpected(r.error());
         }},
        {"depositin", [&] { return c.Depositin(bad, "w", Thresholds{}.witness, Fee, 0); }},
        {"depositout", [&] { return c.Depositout("", bad, Coin, Fee); }},
        {"votein", [&] { return c.VoteIn(3, main, "", bad, 10 * Coin, Fee, 0, "l"); }},
        {"voteout", [&] { return c.VoteOut(3, main, bad, "", 10 * Coin, Fee); }},
        {"communitydistribute", [&] { return c.CommunityDistribute(main, bad, Fee); }},
        {"namesinreg", [&] { return c.NameInReg(main, bad, "n", "", Coin, Fee, ""); }},
        {"namesinupdate", [&] { return c.NameInUpdate(main, bad, "n", "", Fee, ""); }},
        {"namesinrenew", [&] { return c.NameInRenew(main, bad, "n", Fee); }},
        {"namesintansfer", [&] { return c.NameInTransfer(main, bad, "n", Fee); }},
        {"namesout", [&] { return c.NameOut(main, bad, "n", Fee); }},
        {"createmultsign",
         [&] {
             auto r = c.CreateMultsignAddress(main, bad, "m", Fee, {"a", "b"});
             return r ? Status{} : std::unexpected(r.error());
         }},
    };
    const auto before = net.Accounts(node);
    for (const auto& [method, call] : calls) {
        const Status status = call();
        ASSERT_FALSE(status.has_value()) << method;
        EXPECT_EQ(status.error().message, "wallet password is wrong") << method;
    }
    // Nothing was charged or changed.
    const auto after = net.Accounts(node);
    // Asserted, because the loop indexes both lists; a getnewaddress that went through would show
    // here as one entry more.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].Value, before[i].Value);
        EXPECT_EQ(after[i].Type, before[i].Type);
    }
}

TEST_F(SimRoundTrip, RolesAndBalancesRefuseOperationsWithAMessage) {
    const size_t node = net.PlainNode();
    const auto c = net.Client(node);
    const std::string main = net.Accounts(node)[0].AddrCoin;
    // Half a coin, 50000000 units, decides which check a case meets. Voting with Coin / 10 costs
    // 20000000 with the fee and is affordable, so it is the role that stops it; sending one Coin
    // needs 110000000 and fails on the balance. A deposit of Coin / 100 is affordable too and
    // fails on the threshold.
    const std::string empty = fundedAddress(node, "empty", Coin / 2);
    const std::string witness = c.GetWitnessesList().value().front().Addr;
    const std::string community = c.GetAllCommunityAddr().value().front().Address;
    ASSERT_TRUE(c.Depositin(pwd, "w", Thresholds{}.witness, Fee, 0).has_value());  // main is a witness now

    struct Case {
        const char* what;
        std::function<Status()> call;
        const char* fragment;
    };
    const std::vector<Case> cases = {
        {"a witness cannot become a community node",
         [&] { return c.VoteIn(1, main, witness, pwd, Thresholds{}.community, Fee, 0, "c"); }, "already a witness"},
        {"an ordinary address cannot vote", [&] { return c.VoteIn(2, empty, community, pwd, Coin / 10, Fee, 0, ""); },
         "only a light node votes"},
        {"an ordinary address has no reward", [&] { return c.CommunityDistribute(empty, pwd, Fee); }, "no reward"},
        {"an ordinary address cannot cancel a community deposit",
         [&] { return c.VoteOut(1, empty, pwd, "", Coin, Fee); }, "not a community node"},
        {"too little for a light deposit", [&] { return c.VoteIn(3, empty, "", pwd, Thresholds{}.light, Fee, 0, "l"); },
         "balance not enough"},
        {"too little for a transfer",
         [&] {
             auto r = c.SendToAddress(empty, main, pwd, 0, Coin, Fee);
             return r ? Status{} : std::unexpected(r.error());
         },
         "balance not enough"},
        {"a deposit below the threshold", [&] { return c.VoteIn(3, empty, "", pwd, Coin / 100, Fee, 0, "l"); },
         "at least"},
        {"an unknown witness", [&] { return c.VoteIn(1, empty, "VNnobody", pwd, Thresholds{}.community, Fee, 0, "c"); },
         "not found"},
        {"an address of another wallet",
         [&] { return c.CommunityDistribute(net.Accounts((node + 1) % 6)[0].AddrCoin, pwd, Fee); },
         "not in this wallet"},
    };
    // The cases share the same two addresses, so each relies on the refused ones before it having
    // changed nothing.
    for (const Case& k : cases) {
        const Status status = k.call();
        ASSERT_FALSE(status.has_value()) << k.what;
        EXPECT_NE(status.error().message.find(k.fragment), std::string::npos)
            << k.what << ": " << status.error().message;
    }
}

TEST_F(SimRoundTrip, StatisticsServerFollowsTheChain) {
    httplib::Client stats("127.0.0.1", net.options().statsPort);
    auto fetch = [&] {
        const auto reply = stats.Get("/v1/GetBlockBase");
        EXPECT_TRUE(reply) << "no reply";
        // With no reply an empty object is parsed instead; its missing code reads as -1 and fails
        // the check below, without reading through an empty result.
        const auto body = nlohmann::json::parse(reply ? reply->body : "{}");
        EXPECT_EQ(body.value("code", -1), 0);
        return body.value("blockBaseInfo", nlohmann::json::object());
    };
    const auto before = fetch();
    EXPECT_EQ(before, net.sim().chain().BlockBase());
    const size_t node = net.PlainNode();
    ASSERT_TRUE(net.Client(node).Depositin(pwd, "w", Thresholds{}.witness, Fee, 0).has_value());
    // No block is made in between, so the deposit must show in the next reply at once.
    const auto after = fetch();
    // One deposit changes two figures together, by one and by the amount in base units, and leaves
    // the third alone.
    EXPECT_EQ(after["wn"], before["wn"].get<int64_t>() + 1);
    EXPECT_EQ(after["pt"], before["pt"].get<uint64_t>() + Thresholds{}.witness);
    EXPECT_EQ(after["bc"], before["bc"]);
}

}  // namespace
}  // namespace stakeboard::sim
