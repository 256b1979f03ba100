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
                out.push_back({text, file.string() + ":" + std::to_string(line)});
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

std::vector<Literal> chineseLiterals() {
    std::vector<Literal> found;
    for (Literal& literal : literalsUnder({"core", "rpc", "poll"})) {
        if (QString::fromStdString(literal.text).contains(Chinese)) {
            found.push_back(std::move(literal));
        }
    }
    return found;
}

// Chinese texts of the layers below that never reach the window, each with the reason.
const std::map<std::string, std::string> NeverShown = {
    {"恢复: {} 高度 {}", "a stall-watch line, written on standard output only (poll/stall_watch)"},
    {"停滞: {} 高度 {} 已 {} 秒未增长", "a stall-watch line, written on standard output only (poll/stall_watch)"},
    {"配置文件已保存，但同步目录失败：{}", "a log line on standard error after a save that succeeded"},
    {"节点“{}”", "the start of the peer sentences of core/registry; the table has each sentence whole"},
    {"默认分组", "the default group's name: kept in configure.yaml and shown as a name, like the operator's own"},
};

// `text` with its fmt placeholders ({} and {:…}) as one marker, \x01.
std::string markFormat(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            const size_t close = text.find('}', i);
            if (close != std::string::npos) {
                out += '\x01';
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A literal is covered by a pattern when the pattern reads as the literal, the literal's placeholders
// standing for anything (another literal may fill them) and the pattern's own placeholders allowed before
// and after it (the literal is a part of a text built by concatenation: "节点地址无效：" + reason). This is
// the literal as an expression over patterns whose placeholders are marked \x01.
QRegularExpression readingOf(const std::string& literal) {
    QStringList pieces;
    for (const QString& piece : QString::fromStdString(markFormat(literal)).split(QChar(1))) {
        pieces << QRegularExpression::escape(piece);
    }
    const QString body = pieces.join(QStringLiteral("[\\s\\S]*"));
    return QRegularExpression(QStringLiteral("^(?:[\\s\\S]*\\x01)?") + body + QStringLiteral("(?:\\x01[\\s\\S]*)?$"));
}

QString markPlaceholders(QString pattern) {
    return pattern.replace(QRegularExpression(QStringLiteral("%[1-9]")), QStringLiteral("\x01"));
}

bool covers(const QString& pattern, const std::string& literal) {
    return readingOf(literal).match(markPlaceholders(pattern)).hasMatch();
}

TEST(CoreTextCoverageTest, EveryChineseTextOfTheLayersBelowHasAPattern) {
    const std::vector<Literal> literals = chineseLiterals();
    ASSERT_GT(literals.size(), 80u) << "the sources were not found under " << STAKEBOARD_SOURCE_DIR;
    QStringList marked;
    for (const QString& source : stakeboard::ui::CoreTextSources()) {
        marked << markPlaceholders(source);
    }
    std::set<std::string> excludedSeen;
    for (const Literal& literal : literals) {
        if (NeverShown.contains(literal.text)) {
            excludedSeen.insert(literal.text);
            continue;
        }
        const QRegularExpression reading = readingOf(literal.text);
        const bool covered =
            std::any_of(marked.begin(), marked.end(), [&](const QString& p) { return reading.match(p).hasMatch(); });
        EXPECT_TRUE(covered) << literal.where << ": \"" << literal.text << "\" has no pattern in CoreText";
    }
    // An exclusion whose text is gone is dropped from the list, so it cannot hide a new text later.
    for (const auto& [text, reason] : NeverShown) {
        EXPECT_TRUE(excludedSeen.contains(text)) << "\"" << text << "\" (" << reason << ") is no longer written";
    }
}

TEST(CoreTextCoverageTest, EveryPatternIsStillWritten) {
    // A pattern no source text reads as any more is left over: the text it translated is gone or changed.
    // The window's own sources count, for the figure names it hands to the amount check ("投票数"); the
    // table's own file does not. Short ASCII texts (a blank, a colon) would read as part of almost any
    // pattern and are left out.
    std::vector<QRegularExpression> readings;
    for (const Literal& literal : literalsUnder({"core", "rpc", "poll", "ui"})) {
        const QString wording = QString::fromStdString(markFormat(literal.text)).remove(QChar(1));
        if (literal.where.find("core_text.cpp") == std::string::npos &&
            (wording.contains(Chinese) || wording.size() >= 8)) {
            readings.push_back(readingOf(literal.text));
        }
    }
    for (const QString& source : stakeboard::ui::CoreTextSources()) {
        const QString marked = markPlaceholders(source);
        const bool written = std::any_of(readings.begin(), readings.end(),
                                         [&](const QRegularExpression& r) { return r.match(marked).hasMatch(); });
        EXPECT_TRUE(written) << "\"" << source.toStdString() << "\" is written nowhere any more";
    }
}

TEST(CoreTextCoverageTest, TheCoverageRuleTellsPatternsApart) {
    // Whole texts, parts of a concatenation, and a sentence whose start another literal fills.
    EXPECT_TRUE(covers(QStringLiteral("节点已存在"), "节点已存在"));
    EXPECT_TRUE(covers(QStringLiteral("节点地址无效：%1"), "节点地址无效："));
    EXPECT_TRUE(covers(QStringLiteral("%1不能是负数"), "不能是负数"));
    EXPECT_TRUE(covers(QStringLiteral("节点“%1”的地址无效：%2"), "{}的地址无效：{}"));
    EXPECT_TRUE(covers(QStringLiteral("配置文件格式错误（第%1行第%2列）：%3"), "配置文件格式错误（第{}行第{}列）：{}"));
    EXPECT_FALSE(covers(QStringLiteral("节点已存在"), "节点已存在！"));
    EXPECT_FALSE(covers(QStringLiteral("\"%1\" 应为文本"), "文本"));
    EXPECT_FALSE(covers(QStringLiteral("节点地址无效：%1"), "节点地址"));
    EXPECT_FALSE(covers(QStringLiteral("保存文件失败1:%1"), "保存文件失败2:{}"));
}

TEST(CoreTextCoverageTest, EveryPatternHasAFinishedEnglishWithTheSamePlaceholders) {
    English english;
    ASSERT_TRUE(english.loaded()) << EnglishTranslation.toStdString();
    const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const QString& source : stakeboard::ui::CoreTextSources()) {
        const QString translation = english.translator().translate("CoreText", source.toUtf8().constData());
        ASSERT_FALSE(translation.isEmpty()) << "no English for \"" << source.toStdString() << "\"";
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
        EXPECT_EQ(wanted, given) << source.toStdString() << " → " << translation.toStdString();
    }
}

// ---- Real texts from the layers below ----

struct Row {
    std::string what;
    std::string message;               // as the core wrote it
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
    // The message of a configuration file holding `yaml`, loaded as the console loads its own.
    std::string loadError(const std::string& yaml) {
        const std::string file = dir_.file("broken.yaml");
        WriteTextFile(file, yaml);
        PeerRecordFile = file;
        const Status loaded = LoadNodeManagement();
        PeerRecordFile = configFile();
        EXPECT_FALSE(loaded) << yaml;
        return loaded ? std::string() : loaded.error().message;
    }

    std::vector<Row> realMessages() {
        std::vector<Row> rows;
        auto failure = [](const Status& status) { return status ? std::string() : status.error().message; };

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
        rows.push_back(
            {"a negative fee", fee ? "" : fee.error().message, {}, QStringLiteral("Fee cannot be negative")});
        Result<TransferPlan> plan = PlanTransfer({"0.123456789", "0.1", "", ""}, 100, 3000000000);
        rows.push_back({"nine decimals",
                        plan ? "" : plan.error().message,
                        {},
                        QStringLiteral("Amount can have at most 8 decimal places")});
        Result<uint64_t> height = FrozenHeight("%1“的”<b>", "分钟", 100, 3000000000);
        rows.push_back({"a freeze time of letters",
                        height ? "" : height.error().message,
                        {"\"%1“的”<b>\""},
                        QStringLiteral("\"%1“的”<b>\" is not a whole number made of digits only")});

        // The value a node sent holds the pattern's own wording; the key is the console's.
        const std::string sent = R"({"code":"x\" 应为文本，收到整数 %1"})";
        Result<rpc::PostResult> decoded = rpc::ReadPostResult(sent);
        rows.push_back(
            {"a reply of the wrong type",
             decoded ? "" : decoded.error().message,
             {R"("x\" 应为文本，收到整数 %1")"},
             QStringLiteral(R"(Malformed reply: "code" should be an integer, got text "x\" 应为文本，收到整数 %1")")});
        Result<nlohmann::json> deep = rpc::ReadFirstValue(std::string(5000, '['));
        rows.push_back({"a reply nested too deep", deep ? "" : deep.error().message, {}, {}});
        Result<rpc::PostResult> posted = rpc::Post("user@127.0.0.1:8080", "", "", nlohmann::json{{"method", "x"}});
        rows.push_back({"a call to an address with user information",
                        posted ? "" : posted.error().message,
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
        const std::string saveError = failure(saved);
        const std::string prefix = "保存文件失败1:";
        rows.push_back({"a save that cannot open its file",
                        saveError,
                        {saveError.starts_with(prefix) ? saveError.substr(prefix.size()) : saveError},
                        {}});

        // A node's own error, in Chinese, holding a refusal of ours; a node that is not there.
        FakeNode node;
        node.setBody(R"({"code":5000,"message":"余额不足：节点已存在"})");
        Result<rpc::PostResult> refused = rpc::Post(node.endpoint(), "", "", nlohmann::json{{"method", "x"}});
        rows.push_back({"a node's own error", refused ? "" : refused.error().message, {}, {}, false});
        std::string silent;
        {
            FakeNode gone;
            silent = gone.endpoint();
        }
        Result<rpc::PostResult> offline = rpc::Post(silent, "", "", nlohmann::json{{"method", "x"}});
        rows.push_back({"a node that is not there", offline ? "" : offline.error().message, {}, {}, false});
        return rows;
    }
};

TEST_F(CoreTextTest, RealTextsComeOutEnglishWithTheirOutsideTextAsItCame) {
    const std::vector<Row> rows = realMessages();
    English english;
    ASSERT_TRUE(english.loaded()) << EnglishTranslation.toStdString();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what + ": " + row.message);
        ASSERT_FALSE(row.message.empty());
        const QString shown = stakeboard::ui::CoreText(row.message);
        if (!row.translated) {
            EXPECT_EQ(shown, QString::fromStdString(row.message));
            continue;
        }
        EXPECT_NE(shown, QString::fromStdString(row.message));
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
        ASSERT_FALSE(row.message.empty());
        EXPECT_EQ(stakeboard::ui::CoreText(row.message).toStdString(), row.message);
    }
    // A translator installed and taken away again: the window is back to the texts as they came.
    {
        English english;
        ASSERT_NE(stakeboard::ui::CoreText("节点已存在"), QStringLiteral("节点已存在"));
    }
    EXPECT_EQ(stakeboard::ui::CoreText("节点已存在"), QStringLiteral("节点已存在"));
}

TEST(CoreTextMatchTest, PlaceholdersHoldWhatTheirKindAllows) {
    English english;
    ASSERT_TRUE(english.loaded());
    using stakeboard::ui::CoreText;
    const struct {
        std::string message;
        QString shown;
    } cases[] = {
        // An inner core text must be a known one: a reason no pattern knows leaves the whole as it came.
        {"节点地址无效：节点自己的说法", QStringLiteral("节点地址无效：节点自己的说法")},
        {"节点地址无效：地址不能为空", QStringLiteral("Invalid node address: The address cannot be empty")},
        // A number is digits.
        {"配置文件格式错误（第二行第3列）：空键重复", QStringLiteral("配置文件格式错误（第二行第3列）：空键重复")},
        // Anchored at both ends: more before or after is another text.
        {"节点已存在。", QStringLiteral("节点已存在。")},
        {"注意：节点已存在", QStringLiteral("注意：节点已存在")},
        // Three texts deep.
        {"配置文件格式错误：统计服务器地址无效：地址不能含有路径",
         QStringLiteral("Malformed configuration file: Invalid statistics server address: The address cannot "
                        "contain a path")},
        // The reply refusal with and without the value shown; a key never holds a double quote.
        {"回复格式错误：\"result\" 应为对象，收到数组",
         QStringLiteral("Malformed reply: \"result\" should be an object, got an array")},
        {"回复格式错误：\"a\" 应为整数，收到文本 \"\" 应为整数，收到文本 \"",
         QStringLiteral("Malformed reply: \"a\" should be an integer, got text \"\" 应为整数，收到文本 \"")},
        // Empty outside text, and markup, stay as they came.
        {"分组“”的名称含有控制字符", QStringLiteral("The name of group “” contains control characters")},
        {"键 \"<img src=x>&amp;%2\" 重复", QStringLiteral("Duplicate key \"<img src=x>&amp;%2\"")},
        // ASCII: never searched.
        {"Failed to connect to 127.0.0.1 port 1: Connection refusedOffline",
         QStringLiteral("Failed to connect to 127.0.0.1 port 1: Connection refusedOffline")},
        {"", QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoreText(c.message), c.shown) << c.message;
    }
}

TEST(CoreTextMatchTest, AHostileTextIsShownAsItCame) {
    English english;
    ASSERT_TRUE(english.loaded());
    // Each "节点“a”的地址无效：" could end the name or start the reason inside: without a bound the search
    // would try every way of cutting forty of them.
    std::string hostile;
    for (int i = 0; i < 40; ++i) {
        hostile += "节点“a”的地址无效：";
    }
    hostile += "x";
    EXPECT_EQ(stakeboard::ui::CoreText(hostile), QString::fromStdString(hostile));
}

}  // namespace
}  // namespace stakeboard::test
