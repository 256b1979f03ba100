/*
 * Checks when a peer's history stays under one key and when a new key begins. The parameterised
 * test writes a sample, applies one operator action, writes a second sample, and compares the keys
 * and series from before and after. The other tests look at the name kept after a rename, at
 * address spellings that count as one endpoint, and at keys read back by a second store on the
 * same folder. Tests that use a store flush it before reading keys, peers or series.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/peer_keys.h"
#include "store_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard::store {
namespace {

using test::DayStart;
using test::ManualClock;
using test::OptionsFor;
using test::SaidLines;
using test::SampleAt;

constexpr const char* Endpoint = "10.0.0.1:80";

struct KeyCase {
    const char* what;
    std::function<void(Store&)> change;  // what the operator did between the two samples
    const char* endpointAfter;           // where the peer's samples come from afterwards
    // True expects one key holding both samples; false expects a new key whose series starts with
    // the second sample.
    bool sameKey;
};

class StoreKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(StoreKeysTest, HistoryFollowsThePeerOrStartsAnew) {
    const KeyCase& c = GetParam();
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    Store store(OptionsFor(dir.path(), clock, said));
    store.appendSamples({SampleAt(Endpoint, DayStart)});
    ASSERT_TRUE(store.flush());
    Result<std::optional<int64_t>> before = store.currentKey(Endpoint);
    ASSERT_TRUE(before && *before);

    // The action gets a time of its own between the samples at 0 and 20 seconds, so a key it ends
    // can be told by a retiredAt of DayStart + 10.
    clock.set(DayStart + 10);
    c.change(store);
    clock.set(DayStart + 20);
    store.appendSamples({SampleAt(c.endpointAfter, DayStart + 20)});
    ASSERT_TRUE(store.flush());
    Result<std::optional<int64_t>> after = store.currentKey(c.endpointAfter);
    ASSERT_TRUE(after && *after);

    EXPECT_EQ(**before == **after, c.sameKey);
    Result<Series> series = store.readSeries(**after, DayStart, DayStart + 20);
    ASSERT_TRUE(series);
    // The key's series holds the old sample only when the history carried over.
    ASSERT_EQ(series->points.size(), c.sameKey ? 2u : 1u);
    EXPECT_EQ(series->points.back().at, DayStart + 20);

    Result<std::vector<PeerKeyRow>> peers = store.listPeers();
    ASSERT_TRUE(peers);
    if (c.sameKey) {
        EXPECT_EQ(peers->size(), 1u);
    } else {
        // At least two, as the change away and back may also leave a key for the endpoint in
        // between. The checks below rely on listPeers giving the oldest key first and the current
        // one last.
        ASSERT_GE(peers->size(), 2u);
        EXPECT_EQ(peers->front().retiredAt, std::optional<int64_t>(DayStart + 10)) << "the old key ends";
        EXPECT_FALSE(peers->back().retiredAt);
    }
    EXPECT_TRUE(said.lines().empty());
}

// Builds an edit that starts from Endpoint and the default group, so passing Endpoint as
// newEndpoint leaves the address as it was.
PeerEdit edit(std::string newEndpoint, std::string newName, std::string newGroup = "默认分组") {
    return PeerEdit{Endpoint,
                    std::move(newEndpoint),
                    "节点-" + std::string(Endpoint),
                    std::move(newName),
                    "默认分组",
                    std::move(newGroup),
                    false};
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StoreKeysTest,
    ::testing::Values(
        KeyCase{"rename", [](Store& s) { s.recordPeerEdited(edit(Endpoint, "新名字")); }, Endpoint, true},
        KeyCase{"group move", [](Store& s) { s.recordPeerEdited(edit(Endpoint, "节点", "备用节点")); }, Endpoint, true},
        KeyCase{"switched off and on",
                [](Store& s) {
                    s.recordPeerSwitched(Endpoint, "节点", false);
                    s.recordPeerSwitched(Endpoint, "节点", true);
                },
                Endpoint, true},
        KeyCase{"same endpoint written otherwise",
                [](Store& s) { s.recordPeerEdited(edit("010.000.000.001", "节点")); }, "10.0.0.1", true},
        KeyCase{"endpoint changed", [](Store& s) { s.recordPeerEdited(edit("10.0.0.2:80", "节点")); }, "10.0.0.2:80",
                false},
        KeyCase{
            "endpoint changed and back",
            [](Store& s) {
                s.recordPeerEdited(edit("10.0.0.2:80", "节点"));
                s.recordPeerEdited(PeerEdit{"10.0.0.2:80", Endpoint, "节点", "节点", "默认分组", "默认分组", false});
            },
            Endpoint, false},
        KeyCase{"removed and added again by the same name",
                [](Store& s) {
                    s.recordPeerRemoved(Endpoint, "节点");
                    s.recordPeerAdded(Endpoint, "节点", "默认分组");
                },
                Endpoint, false},
        KeyCase{"added while its key was current", [](Store& s) { s.recordPeerAdded(Endpoint, "另一个", "默认分组"); },
                Endpoint, false},
        KeyCase{"gone from the registry at start", [](Store& s) { s.reconcile({"10.9.9.9:80"}); }, Endpoint, false},
        KeyCase{"still in the registry at start", [](Store& s) { s.reconcile({"10.0.0.1"}); }, Endpoint, true}),
    [](const auto& tested) { return "case" + std::to_string(tested.index); });

// No sample is written here: recordPeerAdded alone creates the key, and the edit changes the name
// on that row instead of adding another.
TEST(StoreKeysRenameTest, RenameKeepsTheKeyUnderItsNewName) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    Store store(OptionsFor(dir.path(), clock, said));
    store.recordPeerAdded(Endpoint, "旧名字", "默认分组");
    store.recordPeerEdited(PeerEdit{Endpoint, Endpoint, "旧名字", "新名字", "默认分组", "默认分组", true});
    ASSERT_TRUE(store.flush());
    Result<std::vector<PeerKeyRow>> peers = store.listPeers();
    ASSERT_TRUE(peers);
    ASSERT_EQ(peers->size(), 1u);
    EXPECT_EQ(peers->front().name, "新名字");
    EXPECT_EQ(peers->front().endpoint, "10.0.0.1:80");
}

// Leading zeros go, a missing port becomes 80 and the host is lower-cased, while a different port
// stays a different endpoint.
TEST(StoreKeysRenameTest, NormalizedEndpointJoinsSpellingsOfOneAddress) {
    EXPECT_EQ(NormalizedEndpoint("010.000.000.001"), "10.0.0.1:80");
    EXPECT_EQ(NormalizedEndpoint("10.0.0.1:80"), "10.0.0.1:80");
    EXPECT_EQ(NormalizedEndpoint("LocalHost:9000"), "localhost:9000");
    EXPECT_NE(NormalizedEndpoint("10.0.0.1:81"), NormalizedEndpoint("10.0.0.1:80"));
    EXPECT_EQ(NormalizedEndpoint("not an address"), "not an address");  // kept byte for byte
}

// Keys outlive the process: a restart finds the endpoint's key and a retired key stays retired.
TEST(StoreKeysRenameTest, KeysSurviveARestart) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    int64_t kept = 0;
    {
        Store store(OptionsFor(dir.path(), clock, said));
        store.appendSamples({SampleAt(Endpoint, DayStart), SampleAt("10.0.0.5:80", DayStart)});
        store.recordPeerRemoved("10.0.0.5:80", "节点");
        ASSERT_TRUE(store.flush());
        kept = **store.currentKey(Endpoint);
    }
    // The first store ended with its block, so what this one knows of the keys comes from the
    // folder.
    Store store(OptionsFor(dir.path(), clock, said));
    store.appendSamples({SampleAt(Endpoint, DayStart + 10), SampleAt("10.0.0.5:80", DayStart + 10)});
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(**store.currentKey(Endpoint), kept);
    Result<Series> series = store.readSeries(kept, DayStart, DayStart + 10);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->points.size(), 2u);
    // Removed before the restart, this endpoint gets a new key with its next sample, so the series
    // holds only the point at DayStart + 10.
    Result<Series> readded = store.readSeries(**store.currentKey("10.0.0.5:80"), DayStart, DayStart + 10);
    ASSERT_TRUE(readded);
    EXPECT_EQ(readded->points.size(), 1u);
}

}  // namespace
}  // namespace stakeboard::store
