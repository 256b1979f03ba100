/*
 * Pins down the texts and colours shown for a peer, its addresses and its names, and the lookups
 * between address labels, addresses and records. The checks build a Peer, an address or a name
 * list by hand, pass it to one function and compare the result, often from a table with values on
 * both sides of a limit. The present time is an argument of the expiry calculation, so its results
 * do not depend on the day of the run. The group count at the end works on the shared registry
 * instead, which it fills and empties under registryLock.
 */
#include <QDateTime>

#include <mutex>

#include <map>

#include <gtest/gtest.h>

#include <limits>

#include "ui/custom_theme.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/lookups.h"
#include "core/registry.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

namespace c = colours;

// One row of inputs with the result they must give. The text includes the leading spaces, so a
// change of column width fails just as a change of wording does.
struct LatencyCase {
    int64_t ms;
    bool actived;
    bool online;
    const char* text;
    QColor colour;
};

// The state is judged before the number: a peer switched off gives an empty grey text even with 30
// ms at hand, and one that is on but not online gives the connecting text in red. Only then does
// the latency count, and there 0 means nothing to show.
TEST(Formatters, NetworkTextByRangeAndState) {
    // The colour changes just after 50, 200 and 1000, so each limit appears with its successor: 50
    // is green, 51 yellow. The number is padded to five characters and is never cut, as 123456
    // shows with six. A negative latency is red, not green, although it is below 50.
    const LatencyCase cases[] = {
        {0, true, true, "", c::Gray},
        {1, true, true, "    1ms", c::Green},
        {50, true, true, "   50ms", c::Green},
        {51, true, true, "   51ms", c::Yellow},
        {200, true, true, "  200ms", c::Yellow},
        {201, true, true, "  201ms", c::Orange},
        {1000, true, true, " 1000ms", c::Orange},
        {1001, true, true, " 1001ms", c::Red},
        {123456, true, true, "123456ms", c::Red},
        {-5, true, true, "   -5ms", c::Red},
        {30, true, false, "连接中...", c::Red},
        {0, true, false, "连接中...", c::Red},
        {30, false, true, "", c::Gray},
        {30, false, false, "", c::Gray},
    };
    for (const LatencyCase& item : cases) {
        const ColouredText got = NetworkTextStr(item.ms, item.actived, item.online);
        EXPECT_EQ(got.text, QString::fromUtf8(item.text)) << item.ms << " " << item.actived << item.online;
        EXPECT_EQ(got.colour, item.colour) << item.ms << " " << item.actived << item.online;
    }
}

// Relies on a new Peer coming with its PeerData, since the heights are written through that
// pointer without creating anything first.
Peer peerWith(bool actived, uint64_t height, uint64_t highest) {
    Peer peer;
    peer.Actived = actived;
    peer.PeerData->BlockHeight = height;
    peer.PeerData->HighestBlock = highest;
    return peer;
}

// The height is blue while the highest block is 0 to 10 ahead of it, and red when it is further
// ahead or lower. The highest block has a colour of its own: green, or crimson when it is 0. A
// peer switched off takes the foreground colour for both.
TEST(Formatters, BlockHeightAndHighestBlockColours) {
    struct Case {
        bool actived;
        uint64_t height;
        uint64_t highest;
        QColor heightColour;
        QColor highestColour;
    };
    // 100 against 110 is a gap of 10 and still blue, while 111 makes it 11 and red. A height of 0
    // is red whatever the gap: 0 against 0 and 0 against 5 would both pass on distance alone.
    const Case cases[] = {
        {true, 100, 110, c::Blue, c::Green}, {true, 100, 100, c::Blue, c::Green},
        {true, 100, 111, c::Red, c::Green},  {true, 100, 99, c::Red, c::Green},
        {true, 0, 0, c::Red, c::Crimson},    {true, 0, 5, c::Red, c::Green},
        {true, 7, 0, c::Red, c::Crimson},    {false, 100, 500, ForegroundColor(), ForegroundColor()},
    };
    for (const Case& item : cases) {
        const Peer peer = peerWith(item.actived, item.height, item.highest);
        const ColouredText height = getBlockHeightTextStr(peer);
        const ColouredText highest = getHighestBlockTextStr(peer);
        EXPECT_EQ(height.text, QString::number(item.height));
        EXPECT_EQ(highest.text, QString::number(item.highest));
        EXPECT_EQ(height.colour, item.heightColour) << item.height << "/" << item.highest;
        EXPECT_EQ(highest.colour, item.highestColour) << item.height << "/" << item.highest;
    }
}

// Sets only the address and the type; balances, name and main address keep their defaults until a
// test fills them in.
std::shared_ptr<AddressInfo> addressOf(const std::string& address, int64_t type) {
    auto info = std::make_shared<AddressInfo>();
    info->Address = address;
    info->PeerType = type;
    return info;
}

// roleText walks the roles in a fixed order, not in the order of the addresses, and puts a space
// before each. A count follows in brackets only when a role occurs more than once, and types other
// than 1, 2 and 3 add nothing.
TEST(Formatters, RoleTextsAndRoleNames) {
    EXPECT_EQ(roleText({}), QString());
    EXPECT_EQ(roleText({addressOf("a", 4), addressOf("b", 0), addressOf("c", 9)}), QString());
    // Types 3, 1, 3 come out as one witness first and then two light nodes, although a light node
    // leads the list.
    EXPECT_EQ(roleText({addressOf("a", 3), addressOf("b", 1), addressOf("c", 3)}), QStringLiteral(" 见证人 轻节点(2)"));
    EXPECT_EQ(roleText({addressOf("a", 1), addressOf("b", 1), addressOf("c", 1)}), QStringLiteral(" 见证人(3)"));
    EXPECT_EQ(roleText({addressOf("a", 2), addressOf("b", 4)}), QStringLiteral(" 社区节点"));

    // Unlike roleText, which leaves unknown types out, peerTypeStr names every code here: 0, -1
    // and 99 fall back to the text of type 4.
    const std::pair<int64_t, const char*> names[] = {{1, "见证人"},   {2, "社区节点"}, {3, "轻节点"},
                                                     {4, "普通地址"}, {0, "普通地址"}, {-1, "普通地址"},
                                                     {99, "普通地址"}};
    for (const auto& [code, text] : names) {
        EXPECT_EQ(peerTypeStr(code), QString::fromUtf8(text)) << code;
    }
}

TEST(Formatters, BalanceTextsOfTheDefaultAddress) {
    Peer peer;
    peer.Name = "矿机1";
    peer.Group = "默认分组";
    peer.Endpoint = "10.0.0.1:8080";
    auto address = addressOf("VRNabc", 1);
    address->Balance = 2.5;
    address->BalanceFrozen = 0.1;
    address->BalanceLockup = 100;
    address->MainAddrCoin = "VRNmain";
    // Deposits are whole base units, 100000000 to one coin. This largest 64-bit value has 20
    // digits, more than a double can hold, so the expected text is reached only if no digit is
    // lost on the way.
    peer.PeerData->WitnessPeerMiningDeposit = 18446744073709551615ULL;
    peer.PeerData->CommunityPeerMiningDeposit = 300000000;
    peer.PeerData->LightPeerMiningDeposit = 50000000;

    EXPECT_EQ(getBalanceTextStr(*address), QStringLiteral("可用余额: 2.5"));
    // The frozen balance goes with the lock-up label and the other way round.
    EXPECT_EQ(getBalanceFrozenTextStr(*address), QStringLiteral("锁仓金额: 0.1"));
    EXPECT_EQ(getBalanceLockupTextStr(*address), QStringLiteral("冻结金额: 100"));
    EXPECT_EQ(getBalanceDepositTextStr(*peer.PeerData, *address), QStringLiteral("质押金额: 184467440737.09551615"));
    // The same data now goes through the other types: the address's type picks which of the peer's
    // three deposits is shown, so 300000000 gives 3 and 50000000 gives 0.5. Type 4 has no deposit
    // and shows 0.
    address->PeerType = 2;
    EXPECT_EQ(getBalanceDepositTextStr(*peer.PeerData, *address), QStringLiteral("质押金额: 3"));
    address->PeerType = 3;
    EXPECT_EQ(getBalanceDepositTextStr(*peer.PeerData, *address), QStringLiteral("质押金额: 0.5"));
    address->PeerType = 4;
    EXPECT_EQ(getBalanceDepositTextStr(*peer.PeerData, *address), QStringLiteral("质押金额: 0"));
    EXPECT_EQ(getMasterAddrStr(*address), QStringLiteral("所属主地址: VRNmain"));
    address->MainAddrCoin = std::string(70, 'M') + "%1";  // a node's text: cut, never substituted into
    // The value is 72 characters long; its first 60 are kept and three dots are added.
    EXPECT_EQ(getMasterAddrStr(*address),
              QStringLiteral("所属主地址: ") + QString(60, QLatin1Char('M')) + QStringLiteral("..."));
    EXPECT_EQ(getSelectedPeerTextStr(peer), QStringLiteral("节点: 矿机1"));
    EXPECT_EQ(getSelectedPeerGroupTextStr(peer), QStringLiteral("分组: 默认分组"));
    EXPECT_EQ(getSelectedPeerAddrTextStr(peer), QStringLiteral("地址: 10.0.0.1:8080"));
    EXPECT_EQ(AmountText(0), QStringLiteral("0"));
    EXPECT_EQ(AmountText(-2.5), QStringLiteral("-2.5"));
}

TEST(Formatters, NameExpiryCountsWholeSecondsOfBlockTime) {
    // The arguments are the height seen, the validity in blocks, the height of registration, the
    // block time in nanoseconds and the present. Blocks left are 1000 + 500 - 1100 = 400. The
    // block time is cut to whole seconds before it is multiplied; otherwise 400 blocks of 1.5 s
    // would give 600 s.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    // Registered at 1000, seen at 1100, valid for 500 blocks of 1.5 s (counted as 1 s): 400 s ahead.
    DomainExpiration ahead = calculateDomainExpirationTime(1100, 500, 1000, 1'500'000'000, now);
    EXPECT_EQ(*ahead.expiry - now, std::chrono::seconds(400));
    EXPECT_FALSE(ahead.expired);
    // Valid for 50 blocks only: 50 s behind.
    DomainExpiration behind = calculateDomainExpirationTime(1100, 50, 1000, 1'500'000'000, now);
    EXPECT_EQ(*behind.expiry - now, std::chrono::seconds(-50));
    EXPECT_TRUE(behind.expired);
    // A block time under one second counts as zero seconds: the expiry is now, not before it.
    DomainExpiration instant = calculateDomainExpirationTime(1100, 50, 1000, 999'999'999, now);
    EXPECT_EQ(instant.expiry, now);
    // An expiry equal to the present does not count as expired; only one before it does.
    EXPECT_FALSE(instant.expired);

    // Built from local time and turned into an instant, so the expected text holds in whatever
    // time zone the test runs.
    const QDateTime local(QDate(2025, 1, 9), QTime(9, 43, 19));
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
    EXPECT_EQ(FormatExpirationTime(when), QStringLiteral("2025/01/09 09:43:19"));
}

// When the expiry cannot be held as a date it is left empty, and the expired flag alone tells on
// which side of the present it lies. A caller must therefore not take an empty expiry to mean
// either one.
TEST(Formatters, NameExpiryNeverOverflows) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    // A validity of 2^64 - 1 blocks of 10 s once wrapped round to a date in the past.
    DomainExpiration far = calculateDomainExpirationTime(100, max, 100, 10'000'000'000, now);
    EXPECT_FALSE(far.expiry.has_value());
    EXPECT_FALSE(far.expired);
    EXPECT_EQ(FormatExpirationTime(far.expiry), QStringLiteral("—"));
    // Registered at height 0 and seen from the last height: long expired, before any date.
    DomainExpiration past = calculateDomainExpirationTime(max, 10, 0, 1'000'000'000, now);
    EXPECT_FALSE(past.expiry.has_value());
    EXPECT_TRUE(past.expired);
    // One block of 100 years (in seconds) still fits: a real date, in the future.
    DomainExpiration century = calculateDomainExpirationTime(0, 1, 0, 3'155'760'000ULL * 1'000'000'000ULL, now);
    ASSERT_TRUE(century.expiry.has_value());
    EXPECT_EQ(*century.expiry - now, std::chrono::seconds(3'155'760'000LL));
    EXPECT_NE(FormatExpirationTime(century.expiry), QStringLiteral("—"));
}

// Labels and records are separate lists tied together only by the address. A2 has two records, of
// type 3 and then 2, and A3 has a label without a record; the lookups below depend on both
// oddities.
Peer peerWithAddresses() {
    Peer peer;
    auto& data = *peer.PeerData;
    data.Addresses = {addressOf("A1", 1), addressOf("A2", 3), addressOf("A2", 2)};
    data.AddressNameListOut = {std::make_shared<AddressNameOut>(AddressNameOut{"甲 A1", "A1"}),
                               std::make_shared<AddressNameOut>(AddressNameOut{"乙 A2", "A2"}),
                               std::make_shared<AddressNameOut>(AddressNameOut{"丙 A3", "A3"})};
    return peer;
}

TEST(Lookups, AddressLabelsAndAddresses) {
    const Peer peer = peerWithAddresses();
    EXPECT_EQ(getAddrTextStrs(peer, ""), (QStringList{"甲 A1", "乙 A2", "丙 A3"}));
    // The second argument is an address to leave out, and an empty one leaves out nothing.
    EXPECT_EQ(getAddrTextStrs(peer, "A2"), (QStringList{"甲 A1", "丙 A3"}));
    EXPECT_EQ(getAddressByAddressNameOut("乙 A2", peer), "A2");
    // A label must match as a whole: the beginning of one finds nothing, and the input comes back
    // unchanged.
    EXPECT_EQ(getAddressByAddressNameOut("乙", peer), "乙");
    // The first of two records with one address wins.
    EXPECT_EQ(getAddressInfo(peer, "A2")->PeerType, 3);
    // The index counts labels, not records: 1 is the label of A2, whose first record has type 3.
    EXPECT_EQ(getAddressInfoByIndex(peer, 0)->Address, "A1");
    EXPECT_EQ(getAddressInfoByIndex(peer, 1)->PeerType, 3);
}

TEST(Lookups, MissesGiveTheBlankPlaceholder) {
    // The misses below are of two kinds: -1 and 3 lie outside the three labels, while 2 is a valid
    // label whose address has no record. Each gives a filled-in placeholder, not null, so the
    // fields can be read directly.
    const Peer peer = peerWithAddresses();
    // A3 is listed for the picker but the node reported no record for it.
    for (const auto& missing : {getAddressInfoByIndex(peer, -1), getAddressInfoByIndex(peer, 3),
                                getAddressInfoByIndex(peer, 2), getAddressInfo(peer, "nope")}) {
        EXPECT_EQ(missing->Address, "unkown");
        EXPECT_EQ(missing->PeerType, 0);
        EXPECT_EQ(missing->Index, 0);
        EXPECT_EQ(missing->Balance, 0);
        EXPECT_EQ(missing->BalanceFrozen, 0);
        EXPECT_EQ(missing->BalanceLockup, 0);
        EXPECT_TRUE(missing->Name.empty());
        EXPECT_TRUE(missing->MainAddrCoin.empty());
    }
    // Each miss is a record of its own: changing one changes no other.
    auto first = getAddressInfo(peer, "nope");
    first->Address = "changed";
    EXPECT_EQ(getAddressInfo(peer, "nope")->Address, "unkown");
}

TEST(Lookups, NameLists) {
    std::vector<rpc::Nameinfo> names(3);
    names[0].Name = "alpha";
    names[1].Name = "beta";
    names[1].Height = 7;
    names[2].Name = "beta";
    names[2].Height = 9;
    EXPECT_EQ(getNamesTextStrs(names), (QStringList{"alpha", "beta", "beta"}));
    // Equal names stay separate entries in the list of texts, but a search by name stops at the
    // first, with height 7 and not 9.
    EXPECT_EQ(getNameinfoWithName("beta", names).Height, 7u);
    const rpc::Nameinfo none = getNameinfoWithName("gamma", names);
    EXPECT_TRUE(none.Name.empty());
    EXPECT_EQ(none.Height, 0u);
    EXPECT_TRUE(getNamesTextStrs({}).isEmpty());
}

class GroupCount : public test::UiTest {};

// The count follows the group names written on the peers, so "gone" is counted although no such
// group is added here.
TEST_F(GroupCount, CountsPeersPerGroupName) {
    {
        // The lock ends with this block and is not held while groupPeelCount runs.
        std::lock_guard lock(registryLock);
        for (const char* group : {"甲", "默认分组", "甲", "gone"}) {
            auto peer = std::make_shared<Peer>();
            peer->Group = group;
            nodeManagement.PeerList.push_back(peer);
        }
    }
    EXPECT_EQ(groupPeelCount(), (std::map<std::string, int>{{"甲", 2}, {"默认分组", 1}, {"gone", 1}}));
    {
        std::lock_guard lock(registryLock);
        nodeManagement.PeerList.clear();
    }
    // A group that loses its last peer disappears from the map; it does not stay with a count of
    // 0.
    EXPECT_TRUE(groupPeelCount().empty());
}

}  // namespace
}  // namespace stakeboard::ui
