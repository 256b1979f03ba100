#include "ui/helpers/core_text.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace stakeboard::ui {

namespace {

constexpr const char* Context = "CoreText";

// What a placeholder holds, one letter each in Entry::parts:
//   o  outside text (a name, a path, a value a node sent): anything, kept as it came
//   k  a key the console names itself ("endpoint", "balance"): outside text without a double quote
//   n  a number: digits (and a decimal point), kept as it came
//   c  another core text, translated by this table in turn; a parse needs it to be one the table knows
struct Entry {
    const char* source;
    const char* parts;
};

// Every text the layers below write that can reach the window, in their wording with %1… for the parts
// fmt::format or a concatenation puts in; placeholders numbered in the order they stand.
constexpr Entry Table[] = {
    // Groups (core/group_operations).
    {QT_TRANSLATE_NOOP("CoreText", "分组不存在"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "分组名不能包含控制字符"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "默认分组无法删除"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "默认分组无法修改！"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "分组名重复！"), ""},
    // Peers (core/peer_operations).
    {QT_TRANSLATE_NOOP("CoreText", "节点配置不能包含控制字符"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "RPC用户名或密码含有无效字符"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "节点已存在"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), "c"},
    {QT_TRANSLATE_NOOP("CoreText", "节点名称已存在"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "节点不存在1！"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "节点不能重复！"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "节点不存在！"), ""},
    // The configuration file (core/registry, core/yaml_structure, core/utils/file).
    {QT_TRANSLATE_NOOP("CoreText", "配置文件格式错误：%1"), "c"},
    {QT_TRANSLATE_NOOP("CoreText", "配置文件格式错误（第%1行第%2列）：%3"), "nnc"},
    {QT_TRANSLATE_NOOP("CoreText", "\"%1\" 应为文本"), "k"},
    {QT_TRANSLATE_NOOP("CoreText", "\"%1\" 应为 true 或 false"), "k"},
    {QT_TRANSLATE_NOOP("CoreText", "\"%1\" 应为列表"), "k"},
    {QT_TRANSLATE_NOOP("CoreText", "\"%1\" 的条目应为映射"), "k"},
    {QT_TRANSLATE_NOOP("CoreText", "\"all_network\" 应为映射"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "\"l1\" 应为映射"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "文件应为一个映射"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "分组“%1”的名称含有控制字符"), "o"},
    {QT_TRANSLATE_NOOP("CoreText", "节点“%1”的 \"%2\" 含有控制字符"), "ok"},
    {QT_TRANSLATE_NOOP("CoreText", "节点“%1”的 \"%2\" 含有无效的 UTF-8 字节或非字符，无法原样保存"), "ok"},
    {QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址无效：%2"), "oc"},
    {QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址与第%2行的节点“%3”相同"), "ono"},
    {QT_TRANSLATE_NOOP("CoreText", "统计服务器地址无效：%1"), "c"},
    {QT_TRANSLATE_NOOP("CoreText", "配置文件过大：超过 %1 MiB"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "配置文件读取失败，不会保存，以免覆盖原文件"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "不支持 YAML 别名（*）"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "不支持 YAML 锚点（&）"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "键 \"%1\" 重复"), "o"},
    {QT_TRANSLATE_NOOP("CoreText", "空键重复"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "保存文件失败1:%1"), "o"},
    {QT_TRANSLATE_NOOP("CoreText", "保存文件失败2:%1"), "o"},
    {QT_TRANSLATE_NOOP("CoreText", "保存文件失败5:%1"), "o"},
    // Transfers and amounts (core/transfer, core/utils/amount, core/utils/number). The figure an amount
    // refusal names comes from its caller, the window's panels among them.
    {QT_TRANSLATE_NOOP("CoreText", "金额"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "燃料费"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "投票数"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "%1必须是有限的数字"), "c"},
    {QT_TRANSLATE_NOOP("CoreText", "%1不能是负数"), "c"},
    {QT_TRANSLATE_NOOP("CoreText", "%1最多 8 位小数"), "c"},
    {QT_TRANSLATE_NOOP("CoreText", "%1超出了范围"), "c"},
    {QT_TRANSLATE_NOOP("CoreText", "%1 超出了数字的范围"), "o"},
    {QT_TRANSLATE_NOOP("CoreText", "%1 不是有效的数字"), "o"},
    {QT_TRANSLATE_NOOP("CoreText", "%1 不是只由数字组成的整数"), "o"},
    {QT_TRANSLATE_NOOP("CoreText", "%1 超出了整数的范围"), "o"},
    {QT_TRANSLATE_NOOP("CoreText", "转账成功!使用手续费:%1,转账数量:%2,冻结高度:%3"), "nnn"},
    {QT_TRANSLATE_NOOP("CoreText", "分钟"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "小时"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "天"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "月(30天)"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "冻结时间值不能为空"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "节点尚未报告出块间隔，无法计算冻结高度"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "冻结时间过长"), ""},
    // Addresses (core/utils/endpoint): the reason inside an address refusal.
    {QT_TRANSLATE_NOOP("CoreText", "地址含有控制字符"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "地址不能含有空格"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "地址不能含有用户信息"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "地址不能含有路径"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "地址只能由英文字母、数字和符号组成"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "IP地址格式错误"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "IPv6 地址不能带网络接口"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "IPv6 地址格式错误"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "主机名格式错误"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "地址不能为空"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "地址格式错误：IPv6 地址应写在方括号内，端口只能有一个"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "地址格式错误"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "端口格式错误"), ""},
    // Replies (rpc/decode, rpc/wire_format): what was wanted and what came, inside a reply refusal.
    {QT_TRANSLATE_NOOP("CoreText", "回复格式错误：\"%1\" 应为%2，收到%3"), "kcc"},
    {QT_TRANSLATE_NOOP("CoreText", "回复格式错误：\"%1\" 应为%2，收到%3 %4"), "kcco"},
    {QT_TRANSLATE_NOOP("CoreText", "文本"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "布尔值"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "数组"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "对象"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "小数"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "整数"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "空值"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "0 到 18446744073709551615 之间的整数"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "64 位有符号整数"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "数字"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "文本数组"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "金额或手续费不是有效的数字"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "RPC账号含有控制字符，请求未发送"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "RPC密码含有控制字符，请求未发送"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "回复嵌套超过 %1 层，已拒绝"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "回复格式错误：列表超过 %1 项，已拒绝"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "回复格式错误：各列表合计超过 %1 项，已拒绝"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "回复格式错误：状态回复超过 %1 MiB，已拒绝"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "节点的回复超过 %1 MiB，已停止读取"), "n"},
    // Transports and the statistics server (rpc).
    {QT_TRANSLATE_NOOP("CoreText", "RPC 传输已停止"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "无法创建 HTTP 连接"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "无法开始 HTTP 请求"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "请求已取消"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "统计服务器的回复超过 %1 MiB，已停止读取"), "n"},
    {QT_TRANSLATE_NOOP("CoreText", "GetBlockBaseRequest: 回复中没有 blockBaseInfo"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "GetBlockBaseRequest decoder.Decode Err: %1 \n"), "c"},
    // The pollers and the open-file limit (poll/status_poller, core/open_files).
    {QT_TRANSLATE_NOOP("CoreText", "缺省地址为空"), ""},
    {QT_TRANSLATE_NOOP("CoreText", "打开文件数上限为 %1，开启的 %2 个节点约需 %3 个：节点轮流连接，更新会变慢"), "nnn"},
};

constexpr size_t MaxParts = 4;

// One entry, split at its placeholders: wording[0] %1 wording[1] … %n wording[n].
struct Pattern {
    const char* source;
    QString sourceText;  // what translate() gives back when it has no translation
    std::string_view parts;
    std::array<std::string_view, MaxParts + 1> wording;
    size_t fixedBytes = 0;  // the wording's length: no shorter text can match
};

Pattern compile(const Entry& entry) {
    Pattern pattern;
    pattern.source = entry.source;
    pattern.sourceText = QString::fromUtf8(entry.source);
    pattern.parts = entry.parts;
    const std::string_view source(entry.source);
    size_t count = 0;
    size_t start = 0;
    for (size_t i = 0; i + 1 < source.size(); ++i) {
        if (source[i] != '%' || source[i + 1] < '1' || source[i + 1] > '9') {
            continue;
        }
        if (static_cast<size_t>(source[i + 1] - '0') != count + 1 || count == MaxParts) {
            qFatal("CoreText: placeholders out of order in \"%s\"", entry.source);
        }
        pattern.wording[count++] = source.substr(start, i - start);
        start = i + 2;
        i += 1;
    }
    pattern.wording[count] = source.substr(start);
    if (count != pattern.parts.size()) {
        qFatal("CoreText: %zu placeholders but %zu kinds in \"%s\"", count, pattern.parts.size(), entry.source);
    }
    for (size_t i = 0; i <= count; ++i) {
        // Two placeholders side by side could split their text anywhere.
        if (i > 0 && i < count && pattern.wording[i].empty()) {
            qFatal("CoreText: adjacent placeholders in \"%s\"", entry.source);
        }
        pattern.fixedBytes += pattern.wording[i].size();
    }
    // A pattern of placeholders alone would match everything.
    if (pattern.fixedBytes == 0) {
        qFatal("CoreText: no wording in \"%s\"", entry.source);
    }
    // CoreText shows a text of ASCII alone without a search: a pattern must hold more, itself or inside.
    const bool ascii = std::all_of(source.begin(), source.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii && pattern.parts.find('c') == std::string_view::npos) {
        qFatal("CoreText: \"%s\" would never be searched for", entry.source);
    }
    return pattern;
}

const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> compiled = [] {
        std::vector<Pattern> all;
        all.reserve(std::size(Table));
        for (const Entry& entry : Table) {
            all.push_back(compile(entry));
        }
        return all;
    }();
    return compiled;
}

// A text repeating a pattern's wording could be cut in exponentially many ways (each repeat may end one part
// or start the core text inside the next): past this many tries the search gives up and the text is shown as
// it came. Real texts stay far below it.
constexpr int SearchBudget = 20000;

struct Match {
    const Pattern* pattern = nullptr;
    std::array<std::string_view, MaxParts> pieces;
};

std::optional<Match> matchAny(std::string_view text, int& budget);

bool isNumber(std::string_view piece) {
    if (piece.empty()) {
        return false;
    }
    for (const char c : piece) {
        if ((c < '0' || c > '9') && c != '.') {
            return false;
        }
    }
    return true;
}

bool fits(char kind, std::string_view piece, int& budget) {
    switch (kind) {
    case 'k':
        return piece.find('"') == std::string_view::npos;
    case 'n':
        return isNumber(piece);
    case 'c':
        return matchAny(piece, budget).has_value();
    default:
        return true;
    }
}

// Fills match.pieces[index…] from `text` at `at`, the wording before placeholder `index` already read. Each
// placeholder tries its longest piece first.
bool matchFrom(const Pattern& pattern, std::string_view text, size_t at, size_t index, Match& match, int& budget) {
    if (--budget < 0) {
        return false;
    }
    const size_t count = pattern.parts.size();
    const std::string_view tail = pattern.wording[count];
    const size_t limit = text.size() - tail.size();  // where the closing wording starts
    if (index + 1 == count) {
        if (at > limit) {
            return false;
        }
        const std::string_view piece = text.substr(at, limit - at);
        if (!fits(pattern.parts[index], piece, budget)) {
            return false;
        }
        match.pieces[index] = piece;
        return true;
    }
    const std::string_view next = pattern.wording[index + 1];
    size_t end = limit;
    while (end != std::string_view::npos && end >= at) {
        end = text.rfind(next, end);
        if (end == std::string_view::npos || end < at) {
            return false;
        }
        if (end + next.size() <= limit) {
            const std::string_view piece = text.substr(at, end - at);
            if (fits(pattern.parts[index], piece, budget) &&
                matchFrom(pattern, text, end + next.size(), index + 1, match, budget)) {
                match.pieces[index] = piece;
                return true;
            }
        }
        if (end == 0 || budget < 0) {
            return false;
        }
        --end;
    }
    return false;
}

std::optional<Match> matchAny(std::string_view text, int& budget) {
    if (--budget < 0) {
        return std::nullopt;
    }
    for (const Pattern& pattern : patterns()) {
        if (text.size() < pattern.fixedBytes || !text.starts_with(pattern.wording[0]) ||
            !text.ends_with(pattern.wording[pattern.parts.size()])) {
            continue;
        }
        Match match;
        match.pattern = &pattern;
        if (pattern.parts.empty()) {
            if (text.size() == pattern.fixedBytes) {
                return match;
            }
            continue;
        }
        if (matchFrom(pattern, text, pattern.wording[0].size(), 0, match, budget)) {
            return match;
        }
        if (budget < 0) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The matched text in the window's language; `translated` is set when any translation took part.
QString render(const Match& match, bool& translated) {
    const Pattern& pattern = *match.pattern;
    const QString wording = QCoreApplication::translate(Context, pattern.source);
    translated = translated || wording != pattern.sourceText;
    const size_t count = pattern.parts.size();
    if (count == 0) {
        return wording;
    }
    std::array<QString, MaxParts> pieces;
    for (size_t i = 0; i < count; ++i) {
        std::optional<Match> inner;
        if (pattern.parts[i] == 'c') {
            int again = SearchBudget;  // it matched in the search; this finds that match again
            inner = matchAny(match.pieces[i], again);
        }
        pieces[i] = inner ? render(*inner, translated) : QString::fromUtf8(match.pieces[i]);
    }
    // One pass over the translation: a piece's own "%1" is never read as a placeholder.
    QString out;
    out.reserve(wording.size() + 64);
    for (qsizetype i = 0; i < wording.size(); ++i) {
        const QChar c = wording[i];
        if (c == u'%' && i + 1 < wording.size() && wording[i + 1] >= u'1' && wording[i + 1] <= u'9') {
            const size_t number = static_cast<size_t>(wording[i + 1].unicode() - u'0');
            if (number <= count) {
                out += pieces[number - 1];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool isAscii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString CoreText(const std::string& text) {
    // Every pattern's wording, or that of a core text inside it, holds Chinese: a text of ASCII alone (a
    // transport's or a node's English error) is shown as it came without a search.
    if (isAscii(text)) {
        return QString::fromStdString(text);
    }
    int budget = SearchBudget;
    const std::optional<Match> match = matchAny(text, budget);
    if (!match) {
        return QString::fromStdString(text);
    }
    bool translated = false;
    QString shown = render(*match, translated);
    // No translation took part (the window is Chinese): the text exactly as the pass-through gave it.
    return translated ? shown : QString::fromStdString(text);
}

QStringList CoreTextSources() {
    QStringList sources;
    for (const Pattern& pattern : patterns()) {
        sources << QString::fromUtf8(pattern.source);
    }
    return sources;
}

}  // namespace stakeboard::ui
