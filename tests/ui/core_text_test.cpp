#include <QRegularExpression>
#include <QTranslator>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/group_operations.h"
#include "core/peer_operations.h"
#include "core/registry.h"
#include "core/transfer.h"
#include "core/utils/amount.h"
#include "core/utils/file.h"
#include "core/utils/stored_text.h"
#include "rpc/post.h"
#include "rpc/wire_format.h"
#include "support/fake_node.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/outside_text.h"
#include "ui_test_support.h"

// Failures show texts, not UTF-16 units.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace stakeboard::test {
namespace {

// The English translation these tests install. It is compiled from translations/stakeboard_en.ts by this
// directory's CMake; the console's own build embeds the same file as a resource, and this may name that
// resource instead.
const QString EnglishTranslation = QStringLiteral(":/i18n/stakeboard_en.qm");

// Installs the English translation for the scope, as the language choice does for the window.
class English {
public:
    English() {
        loaded_ = translator_.load(EnglishTranslation);
        if (loaded_) {
            QCoreApplication::installTranslator(&translator_);
        }
    }
    ~English() { QCoreApplication::removeTranslator(&translator_); }
    English(const English&) = delete;
    English& operator=(const English&) = delete;

    bool loaded() const { return loaded_; }
    const QTranslator& translator() const { return translator_; }

private:
    QTranslator translator_;
    bool loaded_ = false;
};

// Han ideographs, CJK punctuation and full-width forms: what an English text must not hold outside names.
// (“ ” are English quotation marks too.)
const QRegularExpression Chinese(
    QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{F900}-\\x{FAFF}"
                   "\\x{FF00}-\\x{FFEF}]"));

// ---- The texts the layers below write, read from their sources ----

struct Literal {
    std::string text;  // unescaped; adjacent literals joined
    std::string where;
    std::string context;  // the context of the QT_TRANSLATE_NOOP it stands in, or "" when unmarked
};

std::string unescape(const std::string& body) {
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char next = body[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

// The context named by `QT_TRANSLATE_NOOP("Context",` ending just before `at` (blanks between), or "".
std::string markedContext(const std::string& src, size_t at) {
    static const QRegularExpression mark(QStringLiteral("QT_TRANSLATE_NOOP\\(\\s*\"([^\"]*)\"\\s*,\\s*$"));
    const size_t from = at > 200 ? at - 200 : 0;
    const QRegularExpressionMatch found = mark.match(QString::fromStdString(src.substr(from, at - from)));
    return found.hasMatch() ? found.captured(1).toStdString() : std::string();
}

// The string literals of one C++ file, comments and character literals skipped.
std::vector<Literal> literalsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string src = buffer.str();
    std::vector<Literal> out;
    size_t joinFrom = std::string::npos;  // the end of the last literal, to join one that follows it
    for (size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            i = i == std::string::npos ? src.size() : i;
        } else if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i) + 2;
        } else if (src[i] == '\'' && (i == 0 || !std::isdigit(static_cast<unsigned char>(src[i - 1])))) {
            size_t j = i + 1;
            while (j < src.size() && src[j] != '\'') {
                j += src[j] == '\\' ? 2 : 1;
            }
            i = j + 1;
        } else if (src[i] == '"') {
            size_t j = i + 1;
            while (j < src.size() && src[j] != '"') {
                j += src[j] == '\\' ? 2 : 1;
            }
            const std::string text = unescape(src.substr(i + 1, j - i - 1));
            const bool adjacent = joinFrom != std::string::npos && src.find_first_not_of(" \t\r\n", joinFrom) == i;
            if (adjacent) {
                out.back().text += text;
            } else {
                const auto line = std::count(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(i), '\n') + 1;
                out.push_back({text, file.string() + ":" + std::to_string(line), markedContext(src, i)});
            }
            joinFrom = j + 1;
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<Literal> literalsUnder(std::initializer_list<const char*> layers) {
    std::vector<Literal> found;
    for (const char* layer : layers) {
        const std::filesystem::path root = std::filesystem::path(STAKEBOARD_SOURCE_DIR) / layer;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") {
                continue;
            }
            for (Literal& literal : literalsOf(entry.path())) {
                found.push_back(std::move(literal));
            }
        }
    }
    return found;
}

// Chinese texts of the layers below that never reach the window, each with the reason.
const std::map<std::string, std::string> NeverShown = {
    {"恢复: {} 高度 {}", "a stall-watch line, written on standard output only (poll/stall_watch)"},
    {"停滞: {} 高度 {} 已 {} 秒未增长", "a stall-watch line, written on standard output only (poll/stall_watch)"},
    {"配置文件已保存，但同步目录失败：{}", "a log line on standard error after a save that succeeded"},
    {"默认分组", "the default group's name: kept in configure.yaml and shown as a name, like the operator's own"},
};

// The texts marked for translation in the context the window looks core texts up in.
std::vector<Literal> coreTextSources() {
    std::vector<Literal> marked;
    for (Literal& literal : literalsUnder({"core", "rpc", "poll", "store", "ui"})) {
        if (literal.context == "CoreText") {
            marked.push_back(std::move(literal));
        }
    }
    return marked;
}

TEST(CoreTextCoverageTest, EveryChineseTextOfTheLayersBelowIsMarkedForTranslation) {
    size_t chinese = 0;
    std::set<std::string> excludedSeen;
    for (const Literal& literal : literalsUnder({"core", "rpc", "poll", "store"})) {
        if (!QString::fromStdString(literal.text).contains(Chinese)) {
            continue;
        }
        ++chinese;
        if (NeverShown.contains(literal.text)) {
            excludedSeen.insert(literal.text);
            continue;
        }
        EXPECT_EQ(literal.context, "CoreText")
            << literal.where << ": \"" << literal.text << "\" is not marked QT_TRANSLATE_NOOP(\"CoreText\", …)";
    }
    ASSERT_GT(chinese, 80u) << "the sources were not found under " << STAKEBOARD_SOURCE_DIR;
    // An exclusion whose text is gone is dropped from the list, so it cannot hide a new text later.
    for (const auto& [text, reason] : NeverShown) {
        EXPECT_TRUE(excludedSeen.contains(text)) << "\"" << text << "\" (" << reason << ") is no longer written";
    }
}

TEST(CoreTextCoverageTest, TheMarkingRuleTellsMarkedTextsApart) {
    const auto contextOf = [](const std::string& src) {
        return markedContext(src, src.rfind('"', src.rfind('"') - 1));
    };
    EXPECT_EQ(contextOf(R"(Fail(QT_TRANSLATE_NOOP("CoreText", "节点已存在"));)"), "CoreText");
    EXPECT_EQ(contextOf("Fail(QT_TRANSLATE_NOOP(\"CoreText\",\n        \"节点已存在\"));"), "CoreText");
    EXPECT_EQ(contextOf(R"(QT_TRANSLATE_NOOP("DetailPage", "转账"))"), "DetailPage");
    EXPECT_EQ(contextOf(R"(Fail(std::string("节点已存在"));)"), "");
    EXPECT_EQ(contextOf(R"(Text(QT_TRANSLATE_NOOP("CoreText", "%1"), "节点已存在");)"), "");
}

TEST(CoreTextCoverageTest, EveryMarkedTextHasAFinishedEnglishWithTheSamePlaceholders) {
    English english;
    ASSERT_TRUE(english.loaded()) << EnglishTranslation.toStdString();
    const std::vector<Literal> sources = coreTextSources();
    ASSERT_GT(sources.size(), 80u);
    const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const Literal& literal : sources) {
        const QString source = QString::fromStdString(literal.text);
        const QString translation = english.translator().translate("CoreText", literal.text.c_str());
        ASSERT_FALSE(translation.isEmpty()) << literal.where << ": no English for \"" << literal.text << "\"";
        EXPECT_FALSE(translation.contains(Chinese)) << translation.toStdString();
        std::multiset<QString> wanted;
        std::multiset<QString> given;
        for (const auto& m : placeholder.globalMatch(source)) {
            wanted.insert(m.captured());
        }
        for (const auto& m : placeholder.globalMatch(translation)) {
            given.insert(m.captured());
        }
        // A placeholder left out would drop a name or a node's text from the window.
        EXPECT_EQ(wanted, given) << literal.text << " → " << translation.toStdString();
    }
}

// ---- Real texts from the layers below ----

struct Row {
    std::string what;
    Error message;                     // as the core made it
    std::vector<std::string> outside;  // text inside it that must come out as it came
    QString english;                   // the whole English, when the row pins it; else empty
    bool translated = true;            // false: a node's own or a transport's text, shown as it came
};

std::shared_ptr<Peer> newPeer(const std::string& name, const std::string& endpoint) {
    auto peer = std::make_shared<Peer>();
    peer->Group = std::string(DefaultGroupName);
    peer->Name = name;
    peer->Endpoint = endpoint;
    peer->Index = endpoint;
    return peer;
}

class CoreTextTest : public UiTest {
protected:
    // The error of a configuration file holding `yaml`, loaded as the console loads its own.
    Error loadError(const std::string& yaml) {
        const std::string file = dir_.file("broken.yaml");
        WriteTextFile(file, yaml);
        PeerRecordFile = file;
        const Status loaded = LoadNodeManagement();
        PeerRecordFile = configFile();
        EXPECT_FALSE(loaded) << yaml;
        return loaded ? Error() : loaded.error();
    }

    std::vector<Row> realMessages() {
        std::vector<Row> rows;
        auto failure = [](const Status& status) { return status ? Error() : status.error(); };

        rows.push_back({"a port out of range",
                        failure(PeerAdd(newPeer("n1", "127.0.0.1:99999"))),
                        {},
                        QStringLiteral("Invalid node address: Malformed port")});
        EXPECT_TRUE(PeerAdd(newPeer("<b>n1</b> %1", "127.0.0.1:20001")));
        rows.push_back({"a taken endpoint",
                        failure(PeerAdd(newPeer("n2", "127.0.0.1:20001"))),
                        {},
                        QStringLiteral("The node already exists")});
        rows.push_back({"a taken name",
                        failure(PeerAdd(newPeer("<b>n1</b> %1", "127.0.0.1:20002"))),
                        {},
                        QStringLiteral("A node with this name already exists")});
        EXPECT_TRUE(PeerGroupAdd("g“1”"));
        rows.push_back(
            {"a taken group name", failure(PeerGroupAdd("g“1”")), {}, QStringLiteral("Duplicate group name!")});
        rows.push_back({"the default group",
                        failure(PeerGroupDelete(std::string(DefaultGroupName))),
                        {},
                        QStringLiteral("The default group cannot be deleted")});

        Result<uint64_t> fee = utils::ParseAmount("-1", "燃料费");
        rows.push_back({"a negative fee", fee ? Error() : fee.error(), {}, QStringLiteral("Fee cannot be negative")});
        Result<TransferPlan> plan = PlanTransfer({"0.123456789", "0.1", "", ""}, 100, 3000000000);
        rows.push_back({"nine decimals",
                        plan ? Error() : plan.error(),
                        {},
                        QStringLiteral("Amount can have at most 8 decimal places")});
        Result<uint64_t> height = FrozenHeight("%1“的”<b>", "分钟", 100, 3000000000);
        rows.push_back({"a freeze time of letters",
                        height ? Error() : height.error(),
                        {"\"%1“的”<b>\""},
                        QStringLiteral("\"%1“的”<b>\" is not a whole number made of digits only")});

        // The value a node sent holds the pattern's own wording; the key is the console's.
        const std::string sent = R"({"code":"x\" 应为文本，收到整数 %1"})";
        Result<rpc::PostResult> decoded = rpc::ReadPostResult(sent);
        rows.push_back(
            {"a reply of the wrong type",
             decoded ? Error() : decoded.error(),
             {R"("x\" 应为文本，收到整数 %1")"},
             QStringLiteral(R"(Malformed reply: "code" should be an integer, got text "x\" 应为文本，收到整数 %1")")});
        Result<nlohmann::json> deep = rpc::ReadFirstValue(std::string(5000, '['));
        rows.push_back({"a reply nested too deep", deep ? Error() : deep.error(), {}, {}});
        Result<rpc::PostResult> posted = rpc::Post("user@127.0.0.1:8080", "", "", nlohmann::json{{"method", "x"}});
        rows.push_back({"a call to an address with user information",
                        posted ? Error() : posted.error(),
                        {},
                        QStringLiteral("Invalid node address: The address cannot contain user information")});

        // The configuration file: two peers at one address, the later one's name holding the sentence's own
        // wording; a peer whose address is no address; a control character in a name; a key twice.
        const std::string first = "a“b”的 %2 <i>";
        const std::string later = "x”的地址与第2行的节点“%1<b>";
        rows.push_back({"two peers at one address",
                        loadError("peer_group: []\npeer_list:\n  - group: \"默认分组\"\n    name: \"" + first +
                                  "\"\n    endpoint: \"127.0.0.1:20001\"\n  - group: \"默认分组\"\n    name: \"" +
                                  later + "\"\n    endpoint: \"127.0.0.1:20001\"\n"),
                        {first, later},
                        QStringLiteral("Malformed configuration file (line 8, column 15): Node “%1” has the same "
                                       "address as node “%2” on line 5")
                            .arg(QString::fromStdString(later), QString::fromStdString(first))});
        const std::string badAddress = "y”的地址无效：IP地址格式错误";
        rows.push_back({"a peer with no address",
                        loadError("peer_list:\n  - name: \"" + badAddress + "\"\n    endpoint: \"1:2:3\"\n"),
                        {badAddress},
                        QStringLiteral("Malformed configuration file (line 3, column 15): The address of node “%1” is "
                                       "invalid: Malformed address: an IPv6 address goes in square brackets, and "
                                       "there can be only one port")
                            .arg(QString::fromStdString(badAddress))});
        const std::string controlName = "q”的 \"group\" 含\t";
        rows.push_back(
            {"a control character in a name",
             loadError("peer_list:\n  - name: \"q”的 \\\"group\\\" 含\\t\"\n    endpoint: \"127.0.0.1:1\"\n"),
             {utils::QuoteForMessage(controlName)},
             {}});
        const std::string key = "k“的”%1 <b>";
        rows.push_back({"a key twice", loadError("\"" + key + "\": 1\n\"" + key + "\": 2\n"), {key}, {}});

        // A save into a directory that is a file.
        WriteTextFile(dir_.file("plain"), "x");
        const Status saved = utils::SaveFile(dir_.file("plain") + "/configure.yaml", "x");
        const Error saveError = failure(saved);
        const std::string prefix = "保存文件失败1:";
        rows.push_back(
            {"a save that cannot open its file",
             saveError,
             {saveError.message.starts_with(prefix) ? saveError.message.substr(prefix.size()) : saveError.message},
             {}});

        // A node's own error, in Chinese, holding a refusal of ours; a node that is not there.
        FakeNode node;
        node.setBody(R"({"code":5000,"message":"余额不足：节点已存在"})");
        Result<rpc::PostResult> refused = rpc::Post(node.endpoint(), "", "", nlohmann::json{{"method", "x"}});
        rows.push_back({"a node's own error", refused ? Error() : refused.error(), {}, {}, false});
        std::string silent;
        {
            FakeNode gone;
            silent = gone.endpoint();
        }
        Result<rpc::PostResult> offline = rpc::Post(silent, "", "", nlohmann::json{{"method", "x"}});
        rows.push_back({"a node that is not there", offline ? Error() : offline.error(), {}, {}, false});
        return rows;
    }
};

TEST_F(CoreTextTest, RealTextsComeOutEnglishWithTheirOutsideTextAsItCame) {
    const std::vector<Row> rows = realMessages();
    English english;
    ASSERT_TRUE(english.loaded()) << EnglishTranslation.toStdString();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what + ": " + row.message.message);
        ASSERT_FALSE(row.message.message.empty());
        const QString shown = stakeboard::ui::CoreText(row.message);
        if (!row.translated) {
            EXPECT_EQ(shown, QString::fromStdString(row.message.message));
            continue;
        }
        EXPECT_NE(shown, QString::fromStdString(row.message.message));
        QString rest = shown;
        for (const std::string& piece : row.outside) {
            const QString outside = QString::fromStdString(piece);
            EXPECT_TRUE(shown.contains(outside)) << shown.toStdString() << " lost " << piece;
            rest.replace(outside, QString());
        }
        EXPECT_FALSE(rest.contains(Chinese)) << shown.toStdString();
        if (!row.english.isEmpty()) {
            EXPECT_EQ(shown, row.english);
        }
    }
}

TEST_F(CoreTextTest, WithoutATranslatorTextsAreUnchangedByteForByte) {
    for (const Row& row : realMessages()) {
        SCOPED_TRACE(row.what);
        ASSERT_FALSE(row.message.message.empty());
        EXPECT_EQ(stakeboard::ui::CoreText(row.message).toStdString(), row.message.message);
    }
    // A translator installed and taken away again: the window is back to the texts as they came.
    ASSERT_TRUE(PeerAdd(newPeer("n3", "127.0.0.1:20003")));
    const Status added = PeerAdd(newPeer("n4", "127.0.0.1:20003"));
    ASSERT_FALSE(added);
    const Error taken = added.error();
    {
        English english;
        ASSERT_NE(stakeboard::ui::CoreText(taken), QStringLiteral("节点已存在"));
    }
    EXPECT_EQ(stakeboard::ui::CoreText(taken), QStringLiteral("节点已存在"));
}

TEST(CoreTextLookupTest, ArgumentsAreTranslatedByWhatTheyAreNeverByWhatTheySay) {
    English english;
    ASSERT_TRUE(english.loaded());
    using stakeboard::ui::CoreText;
    const Format empty = QT_TRANSLATE_NOOP("CoreText", "地址不能为空");
    const Format figure = QT_TRANSLATE_NOOP("CoreText", "金额");
    const struct {
        Text text;
        QString shown;
    } cases[] = {
        // A reason of the console's own is translated inside; outside text that reads like one is not.
        {Text(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), empty),
         QStringLiteral("Invalid node address: The address cannot be empty")},
        {Text(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), std::string("地址不能为空")),
         QStringLiteral("Invalid node address: 地址不能为空")},
        {Text(QT_TRANSLATE_NOOP("CoreText", "%1不能是负数"), figure), QStringLiteral("Amount cannot be negative")},
        // Three texts deep.
        {Text(QT_TRANSLATE_NOOP("CoreText", "配置文件格式错误：%1"),
              Text(QT_TRANSLATE_NOOP("CoreText", "统计服务器地址无效：%1"),
                   Format(QT_TRANSLATE_NOOP("CoreText", "地址不能含有路径")))),
         QStringLiteral("Malformed configuration file: Invalid statistics server address: The address cannot "
                        "contain a path")},
        // A name holding the sentence's own words and placeholders is translated around, not into.
        {Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址与第%2行的节点“%3”相同"),
              std::string("a”的地址与第1行的节点“%2"), 7, std::string("%1”相同")),
         QStringLiteral("Node “a”的地址与第1行的节点“%2” has the same address as node “%1”相同” on line 7")},
        // Empty outside text, and markup, stay as they came.
        {Text(QT_TRANSLATE_NOOP("CoreText", "分组“%1”的名称含有控制字符"), std::string()),
         QStringLiteral("The name of group “” contains control characters")},
        {Text(QT_TRANSLATE_NOOP("CoreText", "键 \"%1\" 重复"), std::string("<img src=x>&amp;%2")),
         QStringLiteral("Duplicate key \"<img src=x>&amp;%2\"")},
        // A format with no words to translate keeps its own, its argument translated.
        {Text("PeerAddErr:%1", Text(QT_TRANSLATE_NOOP("CoreText", "保存文件失败1:%1"), std::string("open x: 权限"))),
         QStringLiteral("PeerAddErr:") +
             english.translator().translate("CoreText", "保存文件失败1:%1").arg(QStringLiteral("open x: 权限"))},
        // Outside text as a whole, Chinese or not, is shown as it came.
        {Text(std::string("余额不足：节点已存在")), QStringLiteral("余额不足：节点已存在")},
        {Text(std::string("Failed to connect to 127.0.0.1 port 1: Connection refusedOffline")),
         QStringLiteral("Failed to connect to 127.0.0.1 port 1: Connection refusedOffline")},
        {Text(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoreText(c.text), c.shown) << c.text.original();
    }
}

// The node error text that took the searching translation tens of seconds: a sentence's words repeated past
// any real name, as a node's own error and as a name inside a sentence of the console's own.
std::string hostileText(size_t middle, size_t tail) {
    std::string text = "节点“";
    for (size_t i = 0; i < middle; ++i) {
        text += "”的地址与第";
    }
    for (size_t i = 0; i < tail; ++i) {
        text += "行的节点“";
    }
    return text + "”相同";
}

TEST(CoreTextLookupTest, AHostileNodeTextIsCutBeforeItIsConverted) {
    English english;
    ASSERT_TRUE(english.loaded());
    using stakeboard::ui::CoreText;
    using stakeboard::ui::NodeTextLimit;
    for (const size_t middle : {20000u, 100000u}) {
        const std::string hostile = hostileText(middle, 1000);
        SCOPED_TRACE(hostile.size());
        ASSERT_GT(hostile.size(), 375000u);
        // The cut keeps NodeTextLimit characters and "...": what the window converts and lays out is
        // bounded by the limit, whatever the node sent.
        const QString cut = QString::fromStdString(hostile).left(NodeTextLimit) + QStringLiteral("...");
        EXPECT_EQ(CoreText(Error(hostile)), cut);
        const Error named(
            Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址与第%2行的节点“%3”相同"), hostile, 2, std::string("b")));
        EXPECT_EQ(named.message.size(), hostile.size() + std::string("节点“”的地址与第2行的节点“b”相同").size());
        EXPECT_EQ(CoreText(named), QStringLiteral("Node “%1” has the same address as node “b” on line 2").arg(cut));
    }
}

}  // namespace
}  // namespace stakeboard::test
