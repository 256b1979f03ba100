// An endpoint as an operator types it or a file holds it (utils::ParseEndpoint), against a plain reference for
// the dotted-quad form, and against the C library's permissive reader (inet_aton reads "010" as octal and
// "0x7f" as hexadecimal): whatever is accepted reaches one address, and no accepted host name is a number to
// a resolver.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>

#include "core/utils/endpoint.h"
#include "fuzz_check.h"

namespace {

using stakeboard::Result;
using stakeboard::utils::Endpoint;
using stakeboard::utils::ParseEndpoint;

struct Quad {
    uint8_t bytes[4];
    unsigned port;
};

// The dotted-quad form written out as a pattern: four decimal parts of one to three digits, each at most 255,
// and an optional decimal port of one to five digits from 1 to 65535 (80 when absent).
std::optional<Quad> referenceQuad(const std::string& text) {
    static const std::regex shape(R"(([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})(?::([0-9]{1,5}))?)");
    std::smatch match;
    if (!std::regex_match(text, match, shape)) {
        return std::nullopt;
    }
    Quad quad{};
    for (int i = 0; i < 4; ++i) {
        const int part = std::stoi(match[i + 1].str());
        if (part > 255) {
            return std::nullopt;
        }
        quad.bytes[i] = static_cast<uint8_t>(part);
    }
    quad.port = match[5].matched ? static_cast<unsigned>(std::stoul(match[5].str())) : 80;
    if (quad.port < 1 || quad.port > 65535) {
        return std::nullopt;
    }
    return quad;
}

bool hasAny(const std::string& text, const char* characters) {
    return text.find_first_of(characters) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 300) {
        return 0;  // longer texts add nothing the parser has not seen, and the reference pattern is slow
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Result<Endpoint> parsed = ParseEndpoint(text);
    const std::optional<Quad> quad = referenceQuad(text);

    FUZZ_CHECK(quad.has_value() == (parsed && parsed->kind == Endpoint::Kind::IPv4),
               "the dotted-quad form is accepted exactly when the reference accepts it");
    if (!parsed) {
        FUZZ_CHECK(!parsed.error().message.empty(), "a refusal says why");
        return 0;
    }
    bool controls = false;
    for (const char c : text) {
        controls = controls || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    }
    FUZZ_CHECK(!controls && !hasAny(text, " @/?#\\"), "no control character, blank, user info or path passes");
    FUZZ_CHECK(parsed->port >= 1, "a port from 1 to 65535");

    const std::string canonical = parsed->Canonical();
    const Result<Endpoint> again = ParseEndpoint(canonical);
    FUZZ_CHECK(again && again->Canonical() == canonical && again->kind == parsed->kind, "the canonical form is stable");

    in_addr loose{};
    const bool numberToResolver = ::inet_aton(parsed->host.c_str(), &loose) != 0;
    switch (parsed->kind) {
    case Endpoint::Kind::IPv4: {
        FUZZ_CHECK(parsed->port == quad->port, "the reference's port");
        for (int i = 0; i < 4; ++i) {
            FUZZ_CHECK(parsed->ipv4[i] == quad->bytes[i], "the reference's decimal address, never octal");
        }
        // The canonical text has no padding, so the permissive reader agrees with it.
        FUZZ_CHECK(numberToResolver, "the canonical address reads as an address");
        const auto* bytes = reinterpret_cast<const uint8_t*>(&loose.s_addr);
        for (int i = 0; i < 4; ++i) {
            FUZZ_CHECK(bytes[i] == parsed->ipv4[i], "a resolver reads the canonical text as the same address");
        }
        break;
    }
    case Endpoint::Kind::IPv6: {
        in6_addr address{};
        FUZZ_CHECK(::inet_pton(AF_INET6, parsed->host.c_str(), &address) == 1, "an IPv6 address");
        break;
    }
    case Endpoint::Kind::HostName:
        FUZZ_CHECK(!numberToResolver, "no host name is a number to a resolver");
        break;
    }
    return 0;
}
