#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"

namespace stakeboard::utils {

// A node's or the statistics server's address as the console reads it from what an operator typed.
//
// Accepted: "a.b.c.d:port" with four decimal parts 0..255 of one to three digits each, zero padding allowed
// and never read as octal ("010.000.000.001" is 10.0.0.1); "[IPv6]:port"; a host name ("localhost:port"),
// whose last label begins with a letter so that no resolver can take it for a number. The port is decimal,
// one to five digits, 1..65535; without ":port" the port is 80. Everything else is refused: blanks, control
// characters, user info ("u:p@host"), a path, query or fragment, hexadecimal or out-of-range parts, a zone.
// Any of these may be written "https://…" ("HTTPS://" alike): the node is then reached over TLS only, never in
// plain text, and without ":port" the port is 443. No other scheme is accepted.
struct Endpoint {
    enum class Kind { IPv4, IPv6, HostName };

    Kind kind = Kind::IPv4;
    // The address in canonical form: "10.0.0.1", "::1" (without brackets), a host name in lower case.
    std::string host;
    uint16_t port = 80;
    // Written "https://…": reached over TLS.
    bool tls = false;
    // The four bytes of an IPv4 address, in network order.
    std::array<uint8_t, 4> ipv4{};

    // The host as it stands in a URL: "10.0.0.1", "[::1]", "localhost".
    std::string UrlHost() const;
    // "10.0.0.1:28011", "[::1]:80": equal for two texts that reach the same address and port, whichever
    // scheme they were written with (one port cannot serve both).
    std::string Canonical() const;
    // What a request's Host header says: UrlHost, with ":port" unless the port is the scheme's own (80, 443).
    std::string HostHeader() const;
    // The URL of `path` ("/rpc") at this endpoint: "http://10.0.0.1:28011/rpc", "https://[::1]:443/rpc".
    std::string Url(std::string_view path) const;
};

// Parses `text` as above. The error's message is a short reason in the operator's words, for example
// "地址不能含有用户信息"; callers put it into their own sentence.
Result<Endpoint> ParseEndpoint(std::string_view text);

// Whether two endpoint texts reach the same address and port. Texts that do not parse are the same only
// when they are equal byte for byte.
bool SameEndpoint(std::string_view a, std::string_view b);

}  // namespace stakeboard::utils
