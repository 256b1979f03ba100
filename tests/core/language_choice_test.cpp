#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/preferences.h"
#include "core/registry.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using test::ReadTextFile;
using test::TempDir;
using test::WriteTextFile;

// The window's language from the stored choice and the system's preferred languages.
TEST(LanguageChoice, StoredChoiceDecidesElseTheFirstKnownPreferredLanguage) {
    using Tags = std::vector<std::string>;
    struct Case {
        std::optional<std::string> choice;
        Tags preferred;
        UiLanguage expected;
    };
    const Case cases[] = {
        // No choice: the system's list decides.
        {std::nullopt, {}, UiLanguage::Chinese},
        {std::nullopt, {"C"}, UiLanguage::Chinese},
        {std::nullopt, {"en-US", "en"}, UiLanguage::English},
        {std::nullopt, {"en"}, UiLanguage::English},
        {std::nullopt, {"EN_gb"}, UiLanguage::English},
        {std::nullopt, {"zh-CN", "en-US"}, UiLanguage::Chinese},
        {std::nullopt, {"zh_Hant_TW"}, UiLanguage::Chinese},
        {std::nullopt, {"de-DE", "en-US"}, UiLanguage::English},  // the first language there is a text for
        {std::nullopt, {"de-DE", "zh-CN", "en"}, UiLanguage::Chinese},
        {std::nullopt, {"fr-FR", "de"}, UiLanguage::Chinese},
        // Tags that merely begin with the letters name other languages.
        {std::nullopt, {"eng-XX"}, UiLanguage::Chinese},
        {std::nullopt, {"zha", "en"}, UiLanguage::English},
        {std::nullopt, {"e"}, UiLanguage::Chinese},
        // A choice overrides the system either way.
        {"en", {"zh-CN"}, UiLanguage::English},
        {"en", {}, UiLanguage::English},
        {"zh_CN", {"en-US"}, UiLanguage::Chinese},
        // A choice this version does not know (or an empty one) is followed like no choice.
        {"fr", {"en-US"}, UiLanguage::English},
        {"fr", {"zh"}, UiLanguage::Chinese},
        {"", {"en"}, UiLanguage::English},
        {"EN", {"zh"}, UiLanguage::Chinese},
    };
    for (const Case& c : cases) {
        std::string label = c.choice ? "choice \"" + *c.choice + "\":" : "no choice:";
        for (const std::string& tag : c.preferred) {
            label += " " + tag;
        }
        EXPECT_EQ(ChooseUiLanguage(c.choice, c.preferred), c.expected) << label;
    }
}

class LanguageKeyTest : public ::testing::Test {
protected:
    void SetUp() override { PeerRecordFile = dir.file("configure.yaml"); }

    static Status load() { return LoadNodeManagement(); }
    static Status save() {
        std::lock_guard lock(registryLock);
        return nodeManagement.Save();
    }

    TempDir dir;
};

const std::string Older =
    "peer_group:\n"
    "  - name: \"默认分组\"\n"
    "    show: true\n"
    "peer_list: []\n"
    "all_network:\n"
    "  l1:\n"
    "    endpoint: \"\"\n";

// An optional key: a file without it loads as "follow the system" and keeps its text through saves of other
// settings; once chosen, the key follows the other sections and reads back; clearing it takes it out again.
TEST_F(LanguageKeyTest, AbsentKeyFollowsTheSystemAndIsOnlyWrittenOnceChosen) {
    WriteTextFile(PeerRecordFile, Older);
    ASSERT_TRUE(load());
    EXPECT_EQ(LanguageChoice(), std::nullopt);
    ASSERT_TRUE(save());
    EXPECT_EQ(ReadTextFile(PeerRecordFile), Older);
    ASSERT_TRUE(SetDesktopNotify(false));
    EXPECT_EQ(ReadTextFile(PeerRecordFile), Older + "desktop_notify: false\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(LanguageChoice(), std::nullopt);

    ASSERT_TRUE(SetLanguageChoice(std::string(EnglishChoice)));
    EXPECT_EQ(ReadTextFile(PeerRecordFile), Older + "desktop_notify: false\nlanguage: \"en\"\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(LanguageChoice(), std::optional<std::string>("en"));
    EXPECT_FALSE(DesktopNotifyOn());
    ASSERT_TRUE(SetDesktopNotify(true));
    EXPECT_EQ(ReadTextFile(PeerRecordFile), Older + "desktop_notify: true\nlanguage: \"en\"\n");

    ASSERT_TRUE(SetLanguageChoice(std::string(ChineseChoice)));
    ASSERT_TRUE(load());
    EXPECT_EQ(LanguageChoice(), std::optional<std::string>("zh_CN"));
    ASSERT_TRUE(SetLanguageChoice(std::nullopt));
    EXPECT_EQ(ReadTextFile(PeerRecordFile), Older + "desktop_notify: true\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(LanguageChoice(), std::nullopt);
}

TEST_F(LanguageKeyTest, ValuesReadAsTheyStandAndOnlyAScalarLoads) {
    struct Case {
        const char* line;
        bool loads;
        std::optional<std::string> choice;
    };
    const Case cases[] = {
        {"language: en\n", true, "en"},
        {"language: \"zh_CN\"\n", true, "zh_CN"},
        {"language: ~\n", true, std::nullopt},
        {"language: \"\"\n", true, ""},
        {"language: fr\n", true, "fr"},  // unknown here: kept, and the system decides
        {"language: [en]\n", false, std::nullopt},
        {"language: {en: 1}\n", false, std::nullopt},
    };
    for (const Case& c : cases) {
        WriteTextFile(PeerRecordFile, Older + c.line);
        const Status loaded = load();
        EXPECT_EQ(loaded.has_value(), c.loads) << c.line;
        if (!loaded) {
            EXPECT_NE(loaded.error().message.find("language"), std::string::npos) << loaded.error().message;
            continue;
        }
        EXPECT_EQ(LanguageChoice(), c.choice) << c.line;
        // A value this version does not know survives a save of something else.
        ASSERT_TRUE(save());
        ASSERT_TRUE(load());
        EXPECT_EQ(LanguageChoice(), c.choice) << c.line;
    }
}

// A choice whose save fails is not kept: the stored choice stays the one the file holds.
TEST_F(LanguageKeyTest, FailedSaveKeepsTheEarlierChoice) {
    WriteTextFile(PeerRecordFile, Older + "language: \"zh_CN\"\n");
    ASSERT_TRUE(load());
    // A non-empty folder where the file should go: the save's final rename fails.
    PeerRecordFile = dir.file("taken");
    std::filesystem::create_directories(dir.file("taken/inside"));
    const Status saved = SetLanguageChoice(std::string(EnglishChoice));
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message.find("SetLanguageChoice Err:"), std::string::npos) << saved.error().message;
    EXPECT_EQ(LanguageChoice(), std::optional<std::string>("zh_CN"));
}

// The node page's view and the window's geometry are optional keys like the language: a file without them
// keeps its text through saves; set, they follow the other keys and read back; a key that is no scalar is
// refused with the line.
TEST_F(LanguageKeyTest, ViewAndWindowKeysAreOnlyWrittenOnceSetAndReadBack) {
    WriteTextFile(PeerRecordFile, Older);
    ASSERT_TRUE(load());
    EXPECT_EQ(NodeViewChoice(), std::nullopt);
    EXPECT_EQ(WindowGeometryChoice(), std::nullopt);
    ASSERT_TRUE(save());
    EXPECT_EQ(ReadTextFile(PeerRecordFile), Older);

    ASSERT_TRUE(SetNodeViewChoice(std::string(NodeViewTable)));
    ASSERT_TRUE(SetWindowGeometryChoice("AdnQywADAAA="));
    ASSERT_TRUE(SetLanguageChoice(std::string(EnglishChoice)));
    EXPECT_EQ(ReadTextFile(PeerRecordFile),
              Older + "language: \"en\"\nnode_view: \"table\"\nwindow_geometry: \"AdnQywADAAA=\"\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(NodeViewChoice(), std::optional<std::string>("table"));
    EXPECT_EQ(WindowGeometryChoice(), std::optional<std::string>("AdnQywADAAA="));
    ASSERT_TRUE(save());
    EXPECT_EQ(ReadTextFile(PeerRecordFile),
              Older + "language: \"en\"\nnode_view: \"table\"\nwindow_geometry: \"AdnQywADAAA=\"\n");

    WriteTextFile(PeerRecordFile, Older + "node_view: [table]\n");
    Status refused = load();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "配置文件格式错误（第8行第12列）：\"node_view\" 应为文本");
}

}  // namespace
}  // namespace stakeboard
