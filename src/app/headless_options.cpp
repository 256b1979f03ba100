/*
 * Turns the words after the program's name into a HeadlessOptions and reads the token file one of
 * them may name. ParseHeadlessOptions walks the words once and stops at the first error, handing
 * the values with an inner structure to parseListen and parseGroups. The rule that ties two
 * options together, a token file for an address outside loopback, is tested after the walk, so the
 * order of the options does not matter. Parsing only stores the token file's path: ReadBearerToken
 * opens it in a later call. Nothing is kept between calls.
 */
#include "app/headless_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "core/utils/file.h"
#include "core/utils/text.h"

namespace stakeboard::app {

namespace {

// Compared with the whole file, surrounding blanks included, because the test comes before the
// trimming.
constexpr size_t MaxTokenBytes = 4096;
// 128 bits: what a guess over the network cannot reach, and what `openssl rand -hex 8` gives.
constexpr size_t MinTokenBytes = 16;

// inet_pton takes four decimal parts only, so "localhost" and "127.1" give nullopt. The copy into
// a std::string supplies the ending NUL that a view may lack. The result is in network byte order.
std::optional<in_addr> parseIPv4(std::string_view host) {
    in_addr address{};
    if (::inet_pton(AF_INET, std::string(host).c_str(), &address) != 1) {
        return std::nullopt;
    }
    return address;
}

// Splits at the last colon; without one both halves stay empty and are refused. `options` is
// written only after every test has passed.
Status parseListen(std::string_view text, HeadlessOptions& options) {
    const size_t colon = text.rfind(':');
    const std::string_view host = colon == std::string_view::npos ? std::string_view{} : text.substr(0, colon);
    const std::string_view port = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
    int number = 0;
    // from_chars accepts no leading blank or plus sign and stops at the first non-digit, so `end`
    // must reach the end of the text: "6061x" stops early and is refused. "70000" parses and fails
    // the range test, and a number too large for an int comes back as an error.
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (!parseIPv4(host) || port.empty() || error != std::errc{} || end != port.data() + port.size() || number < 1 ||
        number > 65535) {
        return Fail(fmt::format("--listen 的值“{}”不是 IPv4 地址和端口（例如 127.0.0.1:6061）", text));
    }
    options.listenHost = std::string(host);
    options.listenPort = number;
    return {};
}

// For "A,B" the first turn takes "A" and moves `at` to 2, the second finds no comma, takes "B" and
// returns. For "A," the second turn starts at the end of the text, where substr is still valid and
// gives the empty name that is refused.
Status parseGroups(std::string_view text, HeadlessOptions& options) {
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        const std::string_view name = text.substr(at, comma == std::string_view::npos ? text.npos : comma - at);
        if (name.empty()) {
            return Fail(fmt::format("--groups 的值“{}”含有空的分组名", text));
        }
        options.groups.emplace_back(name);
        if (comma == std::string_view::npos) {
            return {};
        }
        at = comma + 1;
    }
}

}  // namespace

std::string HeadlessUsage() {
    return "用法：stakeboard --headless [选项]\n"
           "无窗口运行：轮询配置文件中的节点，在 /metrics 上提供 Prometheus 指标；不写配置文件。\n"
           "  --config FILE              读取此配置文件（默认为控制台自己的 configure.yaml）\n"
           "  --groups A,B               只轮询这些分组的节点（默认为全部节点）\n"
           "  --listen HOST:PORT         监听地址（默认 127.0.0.1:6061）\n"
           "  --bearer-token-file FILE   请求须带 \"Authorization: Bearer "
           "<文件中的令牌>\"；监听非本机回环地址时必需；\n"
           "                             令牌至少 16 字节，文件只许属主访问（0600）\n"
           "  --data-dir DIR             历史、事件存放的文件夹（默认为数据文件夹\n"
           "                             ~/.local/share/network.vorn.stakeboard，文件 headless-<端口>.sqlite3）\n"
           "  --help                     显示本说明\n"
           "收到 SIGINT 或 SIGTERM 后退出，状态为 0；启动失败时在标准错误输出一行并以状态 1 退出。\n";
}

bool IsLoopbackAddress(std::string_view host) {
    const std::optional<in_addr> address = parseIPv4(host);
    return address && (ntohl(address->s_addr) >> 24) == 127;
}

Result<HeadlessOptions> ParseHeadlessOptions(const std::vector<std::string_view>& args) {
    HeadlessOptions options;
    bool headlessSeen = false;
    bool configSeen = false;
    bool groupsSeen = false;
    bool listenSeen = false;
    bool tokenSeen = false;
    bool dataSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        // Cut at the first "=", so later ones belong to the value: "--config=a=b" names the file
        // "a=b". A word without the leading "--" stays whole.
        if (const size_t equals = name.find('='); name.starts_with("--") && equals != std::string_view::npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        auto flag = [&](bool& seen) -> Status {
            if (inlineValue) {
                return Fail(fmt::format("选项 {} 不带值", name));
            }
            if (seen) {
                return Fail(fmt::format("选项 {} 重复", name));
            }
            seen = true;
            return {};
        };
        // Gives the option's value from after the "=" or, failing that, from the next word. In the
        // second case it moves the loop's `i` on, so that word is not read as an option itself.
        auto value = [&](bool& seen) -> Result<std::string_view> {
            if (seen) {
                return Fail(fmt::format("选项 {} 重复", name));
            }
            seen = true;
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    return Fail(fmt::format("选项 {} 缺少值", name));
                }
                inlineValue = args[++i];
            }
            if (inlineValue->empty()) {
                return Fail(fmt::format("选项 {} 的值为空", name));
            }
            return *inlineValue;
        };
        Status step;
        if (name == "--headless") {
            step = flag(headlessSeen);
        } else if (name == "--help" || name == "-h") {
            // Does not end the walk: an error in a later word is still reported instead of the
            // help.
            options.help = true;
        } else if (name == "--config") {
            Result<std::string_view> file = value(configSeen);
            // The comma expression stores the value and then yields an empty Status, which gives
            // both branches the same type.
            step = file ? (options.configFile = std::string(*file), Status{}) : Status(std::unexpected(file.error()));
        } else if (name == "--groups") {
            Result<std::string_view> list = value(groupsSeen);
            step = list ? parseGroups(*list, options) : Status(std::unexpected(list.error()));
        } else if (name == "--listen") {
            Result<std::string_view> address = value(listenSeen);
            step = address ? parseListen(*address, options) : Status(std::unexpected(address.error()));
        } else if (name == "--bearer-token-file") {
            Result<std::string_view> file = value(tokenSeen);
            step =
                file ? (options.bearerTokenFile = std::string(*file), Status{}) : Status(std::unexpected(file.error()));
        } else if (name == "--data-dir") {
            Result<std::string_view> folder = value(dataSeen);
            step =
                folder ? (options.dataDir = std::string(*folder), Status{}) : Status(std::unexpected(folder.error()));
        } else {
            step = Fail(fmt::format("未知选项：{}（--help 列出选项）", args[i]));
        }
        if (!step) {
            return std::unexpected(step.error());
        }
    }
    if (!options.help && options.bearerTokenFile.empty() && !IsLoopbackAddress(options.listenHost)) {
        return Fail(fmt::format("监听 {} 不是本机回环地址，须用 --bearer-token-file 指定令牌文件", options.listenHost));
    }
    return options;
}

Result<std::string> ReadBearerToken(const std::string& path) {
    // One byte over the limit is asked for, so that a file that is too long can be told from one
    // of exactly 4096 bytes.
    Result<utils::FileWithMode> file = utils::ReadFileWithMode(path, MaxTokenBytes + 1);
    if (!file) {
        return Fail(fmt::format("令牌文件无法读取：{}", file.error().message));
    }
    // As ssh does for a private key: a token others on the machine may read, or replace, guards nothing.
    if ((file->mode & 077) != 0) {
        // 0640 leaves 040 under the mask and is refused; 0600 leaves 0 and passes.
        return Fail(fmt::format("令牌文件 {} 的权限 {:04o} 过宽：组和其他用户不得访问，请改为 0600", path, file->mode));
    }
    const std::string* content = &file->content;
    if (content->size() > MaxTokenBytes) {
        return Fail(fmt::format("令牌文件 {} 超过 4 KiB", path));
    }
    // A view into `file`, which lives to the end of the function: trimming moves the view's ends,
    // and only the return copies.
    std::string_view token = *content;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!token.empty() && blank(token.front())) {
        token.remove_prefix(1);
    }
    while (!token.empty() && blank(token.back())) {
        token.remove_suffix(1);
    }
    if (token.empty()) {
        return Fail(fmt::format("令牌文件 {} 为空", path));
    }
    // The ends are already trimmed, so a blank found here lies inside the token.
    if (utils::HasControlChar(token) || token.find(' ') != std::string_view::npos) {
        return Fail(fmt::format("令牌文件 {} 中的令牌含有空白或控制字符", path));
    }
    // Measured after trimming, so blanks around a short token do not help it over the minimum.
    if (token.size() < MinTokenBytes) {
        return Fail(fmt::format("令牌文件 {} 中的令牌不足 {} 字节", path, MinTokenBytes));
    }
    return std::string(token);
}

}  // namespace stakeboard::app
