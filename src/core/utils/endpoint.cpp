#include "core/utils/endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "core/utils/text.h"

namespace stakeboard::utils {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A decimal number of at most `maxDigits` digits (leading zeros allowed), or nothing.
std::optional<unsigned> decimal(std::string_view text, size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    // No overflow check is needed: the callers allow at most 5 digits, so the value cannot pass
    // 99999.
    unsigned value = 0;
    for (const char c : text) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// The characters no endpoint may hold, with the reason given for the first one found.
std::optional<Format> forbiddenCharacter(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, a byte of 0x80 or more is negative and would pass for a control
        // character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return Format(QT_TRANSLATE_NOOP("CoreText", "地址含有控制字符"));
        }
    }
    if (text.find(' ') != std::string_view::npos) {
        return Format(QT_TRANSLATE_NOOP("CoreText", "地址不能含有空格"));
    }
    if (text.find('@') != std::string_view::npos) {
        return Format(QT_TRANSLATE_NOOP("CoreText", "地址不能含有用户信息"));
    }
    if (text.find_first_of("/?#\\") != std::string_view::npos) {
        return Format(QT_TRANSLATE_NOOP("CoreText", "地址不能含有路径"));
    }
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return Format(QT_TRANSLATE_NOOP("CoreText", "地址只能由英文字母、数字和符号组成"));
    }
    return std::nullopt;
}

// Four decimal parts 0..255, one to three digits each; zero padding is decimal, never octal.
Result<Endpoint> parseIPv4(std::string_view host) {
    Endpoint endpoint;
    endpoint.kind = Endpoint::Kind::IPv4;
    size_t part = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = host.find('.', start);
        const std::string_view piece = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        const std::optional<unsigned> value = decimal(piece, 3);
        // The count is tested before the store below, so a fifth part cannot write past the array.
        // An empty piece, as in "1..2.3" or after a trailing dot, has no value and is refused here
        // too.
        if (part >= 4 || !value || *value > 255) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "IP地址格式错误"));
        }
        endpoint.ipv4[part++] = static_cast<uint8_t>(*value);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    // Short forms stop here: "127.1" ends the loop with part at 2.
    if (part != 4) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "IP地址格式错误"));
    }
    // Rebuilding the text from the bytes drops zero padding, so differently padded spellings
    // compare equal.
    endpoint.host = fmt::format("{}.{}.{}.{}", endpoint.ipv4[0], endpoint.ipv4[1], endpoint.ipv4[2], endpoint.ipv4[3]);
    return endpoint;
}

Result<Endpoint> parseIPv6(std::string_view host) {
    if (host.find('%') != std::string_view::npos) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "IPv6 地址不能带网络接口"));
    }
    in6_addr address{};
    // inet_pton needs a terminated string, and the view ends at the closing bracket inside a
    // longer text.
    const std::string text(host);
    if (host.empty() || ::inet_pton(AF_INET6, text.c_str(), &address) != 1) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "IPv6 地址格式错误"));
    }
    // Going through the binary form leaves one spelling per address: "0:0:0:0:0:0:0:1" and "::1"
    // both become "::1".
    char canonical[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &address, canonical, sizeof canonical);
    Endpoint endpoint;
    endpoint.kind = Endpoint::Kind::IPv6;
    endpoint.host = canonical;
    return endpoint;
}

// Labels of letters, digits and inner hyphens; the last begins with a letter, so that the name can never be
// read as a number ("0x7f", "127.1", "2130706433") by a resolver.
Result<Endpoint> parseHostName(std::string_view host) {
    if (host.size() > 253) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "主机名格式错误"));
    }
    const size_t lastDot = host.rfind('.');
    const std::string_view last = lastDot == std::string_view::npos ? host : host.substr(lastDot + 1);
    // An empty last label (a trailing dot) passes this test and is refused by the label loop
    // below, as a malformed host name rather than a bad IP address.
    if (!last.empty() && !isLetter(last.front())) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "IP地址格式错误"));
    }
    size_t start = 0;
    for (;;) {
        const size_t dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        // Emptiness is tested first because front() and back() are undefined on an empty view.
        const bool valid =
            !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
            std::all_of(label.begin(), label.end(), [](char c) { return isLetter(c) || isDigit(c) || c == '-'; });
        if (!valid) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "主机名格式错误"));
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    Endpoint endpoint;
    endpoint.kind = Endpoint::Kind::HostName;
    endpoint.host.assign(host);
    // Host names ignore case, so "LocalHost" and "localhost" must end up as the same canonical
    // text.
    std::transform(endpoint.host.begin(), endpoint.host.end(), endpoint.host.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return endpoint;
}

}  // namespace

std::string Endpoint::UrlHost() const {
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    return kind == Kind::IPv6 ? "[" + host + "]" : host;
}

std::string Endpoint::Canonical() const {
    return fmt::format("{}:{}", UrlHost(), port);
}

std::string Endpoint::HostHeader() const {
    // The default depends on the scheme: port 443 without TLS is still written out.
    return port == (tls ? 443 : 80) ? UrlHost() : Canonical();
}

std::string Endpoint::Url(std::string_view path) const {
    // The port is written even when it is the default. The path is appended unchanged, so it must
    // bring its own leading slash.
    return fmt::format("{}://{}{}", tls ? "https" : "http", Canonical(), path);
}

Result<Endpoint> ParseEndpoint(std::string_view text) {
    constexpr std::string_view tlsScheme = "https://";
    const bool tls = text.size() >= tlsScheme.size() && EqualFoldAscii(text.substr(0, tlsScheme.size()), tlsScheme);
    if (tls) {
        text.remove_prefix(tlsScheme.size());
    }
    if (text.empty()) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "地址不能为空"));
    }
    if (std::optional<Format> reason = forbiddenCharacter(text)) {
        return Fail(*reason);
    }
    std::string_view host;
    std::string_view rest;  // "" or ":port"
    bool bracketed = false;
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "IPv6 地址格式错误"));
        }
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        bracketed = true;
    } else {
        const size_t colon = text.find(':');
        host = text.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
        // A second colon outside brackets is ambiguous. For a bare "::1" the host is empty and
        // rest is "::1", so the operator is told about brackets instead of getting a port error.
        if (rest.find(':', 1) != std::string_view::npos) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "地址格式错误：IPv6 地址应写在方括号内，端口只能有一个"));
        }
    }

    uint16_t port = tls ? 443 : 80;
    if (!rest.empty()) {
        // Reached only after a closing bracket, as in "[::1]80"; without brackets rest starts at
        // the colon.
        if (rest.front() != ':') {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "地址格式错误"));
        }
        // A colon with nothing after it yields no value and is refused, not defaulted. ":00080" is
        // port 80, but a sixth digit is too many.
        const std::optional<unsigned> value = decimal(rest.substr(1), 5);
        if (!value || *value < 1 || *value > 65535) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "端口格式错误"));
        }
        port = static_cast<uint16_t>(*value);
    }

    Result<Endpoint> parsed;
    if (bracketed) {
        parsed = parseIPv6(host);
    } else if (host.empty()) {
        return Fail(QT_TRANSLATE_NOOP("CoreText", "IP地址格式错误"));
    } else if (std::all_of(host.begin(), host.end(), [](char c) { return isDigit(c) || c == '.'; })) {
        // A host of digits and dots alone is judged only as IPv4, so "1.2.3" is refused rather
        // than tried as a name.
        parsed = parseIPv4(host);
    } else {
        parsed = parseHostName(host);
    }
    if (parsed) {
        parsed->port = port;
        parsed->tls = tls;
    }
    return parsed;
}

bool SameEndpoint(std::string_view a, std::string_view b) {
    // Lets two identical texts match even when neither parses.
    if (a == b) {
        return true;
    }
    const Result<Endpoint> left = ParseEndpoint(a);
    const Result<Endpoint> right = ParseEndpoint(b);
    return left && right && left->Canonical() == right->Canonical();
}

}  // namespace stakeboard::utils
