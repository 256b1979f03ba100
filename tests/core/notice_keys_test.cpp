// The notice keys of configure.yaml: silences, balance floors, reminder intervals, the tray's close choice.
// Real files in a temporary directory, loaded and saved through the registry.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>

#include "core/notice_keys.h"
#include "core/notice_settings.h"
#include "core/registry.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using test::ReadTextFile;
using test::TempDir;
using test::WriteTextFile;

// Must match what Save writes to the byte, in key order, indent and quoting, because a test saves
// it and compares the whole text. Its group order matters too: "主网" stands at position 1, so the
// tests reach it with group(1), and the single peer is what peer() returns.
const std::string Older =
    "peer_group:\n"
    "  - name: \"默认分组\"\n"
    "    show: true\n"
    "  - name: \"主网\"\n"
    "    show: false\n"
    "peer_list:\n"
    "  - group: \"主网\"\n"
    "    name: \"甲\"\n"
    "    endpoint: \"127.0.0.1:9001\"\n"
    "    rpcuser: \"u\"\n"
    "    rpcpwd: \"p\"\n"
    "all_network:\n"
    "  l1:\n"
    "    endpoint: \"\"\n";

class NoticeKeysTest : public ::testing::Test {
protected:
    // PeerRecordFile is a global that loading and saving go through, so it has to point into this
    // test's own directory before either runs.
    void SetUp() override { PeerRecordFile = dir.file("configure.yaml"); }
    Status load() { return LoadNodeManagement(); }
    // Save is called with registryLock held, while load() above calls LoadNodeManagement without
    // it.
    Status save() {
        std::lock_guard lock(registryLock);
        return nodeManagement.Save();
    }
    // Hands out a shared pointer, so the record outlives the lock. The list must not be empty, and
    // the tests ask again after each load instead of keeping an earlier pointer.
    std::shared_ptr<Peer> peer() {
        std::lock_guard lock(registryLock);
        return nodeManagement.PeerList.front();
    }
    std::shared_ptr<Group> group(size_t position) {
        std::lock_guard lock(registryLock);
        return nodeManagement.PeerGroup[position];
    }
    TempDir dir;
};

TEST(UtcTimeText, FormatsAndParsesOnlyTheOneShape) {
    EXPECT_EQ(FormatUtcTime(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(FormatUtcTime(1798761600), "2027-01-01T00:00:00Z");
    // The last second of a leap day: one more second, 1709251200, is already 1 March.
    EXPECT_EQ(FormatUtcTime(1709251199), "2024-02-29T23:59:59Z");
    EXPECT_EQ(ParseUtcTime("2024-02-29T23:59:59Z"), 1709251199);
    // 1798790400 is 08:00:00 on 2027-01-01 and 3723 seconds are 1 h 2 min 3 s, so the text between
    // the two calls is 2027-01-01T09:02:03Z. Hour, minute and second all differ, which would show
    // two of them swapped.
    EXPECT_EQ(ParseUtcTime(FormatUtcTime(1798790400 + 3723)), 1798790400 + 3723);
    // Each text misses the shape in one way: a 29 February outside a leap year, hour 24, minute
    // 60, a space for the T, no Z, an offset instead of Z, a one-digit month, full-width digits,
    // nothing at all.
    for (const char* refused :
         {"2023-02-29T00:00:00Z", "2027-01-01T24:00:00Z", "2027-01-01T00:60:00Z", "2027-01-01 00:00:00Z",
          "2027-01-01T00:00:00", "2027-01-01T00:00:00+08:00", "2027-1-01T00:00:00Z", "２０２７-01-01T00:00:00Z", ""}) {
        EXPECT_FALSE(ParseUtcTime(refused).has_value()) << refused;
    }
}

TEST(SilenceRules, HoldsUntilItsEndAndThePeerOrGroupThatEndsLaterWins) {
    // A silence without an end time holds until someone lifts it, so it has to hold at any moment
    // asked about.
    const Silence lifted{std::nullopt, "lifted"};
    const Silence early{100, "early"};
    const Silence late{200, "late"};
    EXPECT_TRUE(SilenceHolds(lifted, 1'000'000));
    EXPECT_TRUE(SilenceHolds(early, 99));
    // The end itself is outside the silence: with an end of 100 it still holds at 99 and no longer
    // at 100.
    EXPECT_FALSE(SilenceHolds(early, 100));
    struct Case {
        std::optional<Silence> own, group;
        int64_t now;
        std::optional<std::string> note;
    };
    // At 150 the early silence (end 100) is over and only the late one (end 200) counts; at 250
    // both are over and nothing is left. No end counts as later than any end, whichever side it is
    // on. In the last row both sides are equal, so the table does not settle which one a tie
    // returns.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 50, std::nullopt},
        {early, std::nullopt, 50, "early"},
        {std::nullopt, early, 50, "early"},
        {early, late, 50, "late"},
        {late, early, 50, "late"},
        {early, late, 150, "late"},
        {late, early, 250, std::nullopt},
        {early, lifted, 50, "lifted"},
        {lifted, late, 50, "lifted"},
        {early, early, 50, "early"},
    };
    for (const Case& c : cases) {
        const std::optional<Silence> got = EffectiveSilence(c.own, c.group, c.now);
        // The note stands for the whole silence here, since the three silences carry different
        // notes.
        EXPECT_EQ(got ? std::optional<std::string>(got->Note) : std::nullopt, c.note) << c.now;
    }
}

TEST_F(NoticeKeysTest, FileWithoutTheKeysIsSavedByteForByteAndEachKeyOnlyOnceSet) {
    WriteTextFile(PeerRecordFile, Older);
    ASSERT_TRUE(load());
    EXPECT_FALSE(peer()->Silenced.has_value());
    EXPECT_FALSE(group(1)->BalanceFloor.has_value());
    // 60 and 240 minutes are the values in force when the file has neither reminder key.
    EXPECT_EQ(ReminderSettings().first, std::chrono::minutes(60));
    EXPECT_EQ(ReminderSettings().repeat, std::chrono::minutes(240));
    EXPECT_FALSE(CloseToTrayOn());
    ASSERT_TRUE(save());
    // Defaults in force must not be written out, or loading and saving an older file would change
    // it.
    EXPECT_EQ(ReadTextFile(PeerRecordFile), Older);

    // An hour ahead, so that the load further down does not drop the silence as ended. Whole
    // seconds survive the trip through the time text unchanged.
    const int64_t end = NowUnixSeconds() + 3600;
    // The setters write the file themselves: it is read below with no save() in between.
    ASSERT_TRUE(SetPeerSilence("127.0.0.1:9001", Silence{end, "升级中"}));
    ASSERT_TRUE(SetGroupSilence("主网", Silence{std::nullopt, ""}));
    // The amount is kept in units of the eighth decimal place: 1'250'000'000 / 100'000'000 = 12.5,
    // the number looked for in the file.
    ASSERT_TRUE(SetGroupBalanceFloor("主网", 1'250'000'000));
    ASSERT_TRUE(SetCloseToTray(true));
    const std::string written = ReadTextFile(PeerRecordFile);
    // A silence with neither end nor note still has to leave a mark, so it is written as an empty
    // mapping. Without the key, the next load would take the group as not silenced.
    EXPECT_NE(written.find("  - name: \"主网\"\n    show: false\n    silence: {}\n    balance_floor: 12.5\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("    rpcpwd: \"p\"\n    silence:\n      until: \"" + FormatUtcTime(end) +
                           "\"\n      note: \"升级中\"\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("close_to_tray: true\n"), std::string::npos) << written;

    // Read back as written, and written again the same.
    ASSERT_TRUE(load());
    ASSERT_TRUE(peer()->Silenced.has_value());
    EXPECT_EQ(*peer()->Silenced, (Silence{end, "升级中"}));
    // The empty mapping comes back as a silence that is set, with no end and an empty note, and
    // not as no silence.
    EXPECT_EQ(group(1)->Silenced, (Silence{std::nullopt, ""}));
    EXPECT_EQ(group(1)->BalanceFloor, 1'250'000'000u);
    EXPECT_TRUE(CloseToTrayOn());
    ASSERT_TRUE(save());
    EXPECT_EQ(ReadTextFile(PeerRecordFile), written);

    // Lifted again, the file is the older one plus the tray key.
    ASSERT_TRUE(SetPeerSilence("127.0.0.1:9001", std::nullopt));
    ASSERT_TRUE(SetGroupSilence("主网", std::nullopt));
    ASSERT_TRUE(SetGroupBalanceFloor("主网", std::nullopt));
    // Lifting removes the whole key with its nested lines. The tray key stays, because it was set
    // and never taken back.
    EXPECT_EQ(ReadTextFile(PeerRecordFile), Older + "close_to_tray: true\n");
    // An unknown group or endpoint is an error even when there is nothing to lift.
    EXPECT_FALSE(SetGroupSilence("gone", std::nullopt).has_value());
    EXPECT_FALSE(SetPeerSilence("127.0.0.1:1", std::nullopt).has_value());
}

TEST_F(NoticeKeysTest, EndedSilencesAreDroppedAtLoadAndTheOthersKept) {
    // Read once, so the times written to the file and the one searched for after saving come from
    // the same second.
    const int64_t now = NowUnixSeconds();
    // Three silences: the first group's ended a minute ago, the second group's runs ten minutes
    // more, the peer's ended in 2020. The ten minutes leave room for a slow run.
    const std::string file =
        "peer_group:\n"
        "  - name: \"默认分组\"\n"
        "    show: true\n"
        "    silence:\n"
        "      until: \"" +
        FormatUtcTime(now - 60) +
        "\"\n"
        "  - name: \"主网\"\n"
        "    show: true\n"
        "    silence:\n"
        "      until: \"" +
        FormatUtcTime(now + 600) +
        "\"\n"
        "      note: \"机房\"\n"
        "peer_list:\n"
        "  - group: \"主网\"\n"
        "    name: \"甲\"\n"
        "    endpoint: \"127.0.0.1:9001\"\n"
        "    rpcuser: \"u\"\n"
        "    rpcpwd: \"p\"\n"
        "    silence:\n"
        "      until: \"2020-01-01T00:00:00Z\"\n"
        "      note: \"ended\"\n"
        "all_network:\n"
        "  l1:\n"
        "    endpoint: \"\"\n"
        "reminder_first_minutes: 30\n"
        "reminder_repeat_minutes: 0\n";
    WriteTextFile(PeerRecordFile, file);
    ASSERT_TRUE(load());
    EXPECT_FALSE(group(0)->Silenced.has_value());
    ASSERT_TRUE(group(1)->Silenced.has_value());
    EXPECT_EQ(group(1)->Silenced->Note, "机房");
    EXPECT_FALSE(peer()->Silenced.has_value());
    EXPECT_EQ(ReminderSettings().first, std::chrono::minutes(30));
    // Zero is a value of its own and must not fall back to the default of 240.
    EXPECT_EQ(ReminderSettings().repeat, std::chrono::minutes(0));
    ASSERT_TRUE(save());
    const std::string saved = ReadTextFile(PeerRecordFile);
    // The dropped silences must be gone from the file as well as from memory; the peer's is found
    // by its note, the group's by its end time.
    EXPECT_EQ(saved.find("ended"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(FormatUtcTime(now - 60)), std::string::npos) << saved;
    EXPECT_NE(saved.find("reminder_first_minutes: 30\nreminder_repeat_minutes: 0\n"), std::string::npos) << saved;
}

TEST_F(NoticeKeysTest, MalformedKeysAreRefusedNamingTheirLine) {
    // groupLines carry the indent of a key inside the group, rootLines stand at the top level; a
    // case fills one and leaves the other empty.
    struct Case {
        const char* groupLines;
        const char* rootLines;
        const char* words;
    };
    const Case cases[] = {
        {"    silence: true\n", "", "\"silence\" 应为映射"},
        {"    silence:\n      until: \"tomorrow\"\n", "", "UTC"},
        {"    silence:\n      until: [1]\n", "", "\"until\" 应为文本"},
        {"    silence:\n      note: \"a\\u0007b\"\n", "", "备注含有控制字符"},
        {"    balance_floor: -1\n", "", "余额下限不能是负数"},
        {"    balance_floor: 0.000000001\n", "", "余额下限最多 8 位小数"},
        {"    balance_floor: {a: 1}\n", "", "\"balance_floor\" 应为文本"},
        {"", "reminder_first_minutes: -5\n", "reminder_first_minutes"},
        {"", "reminder_repeat_minutes: 1.5\n", "reminder_repeat_minutes"},
        {"", "reminder_repeat_minutes: 999999999\n", "reminder_repeat_minutes"},
        {"", "close_to_tray: sometimes\n", "close_to_tray"},
    };
    for (const Case& c : cases) {
        // The group lines must come straight after "show", while the group's mapping is still
        // open; after peer_list they would belong to something else.
        const std::string file = std::string("peer_group:\n  - name: \"默认分组\"\n    show: true\n") + c.groupLines +
                                 "peer_list: []\n" + c.rootLines;
        WriteTextFile(PeerRecordFile, file);
        const Status loaded = load();
        ASSERT_FALSE(loaded.has_value()) << file;
        EXPECT_NE(loaded.error().message.find(c.words), std::string::npos) << loaded.error().message;
        // Only the mark that goes before a line number is looked for, not which line is named.
        EXPECT_NE(loaded.error().message.find("第"), std::string::npos) << loaded.error().message;
    }
}

}  // namespace
}  // namespace stakeboard
