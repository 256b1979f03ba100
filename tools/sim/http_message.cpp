/*
 * Parses HTTP requests out of a growing receive buffer and formats the replies. ParseRequest keeps
 * no state between calls: while it reports Incomplete, the caller adds bytes and calls again with
 * the same front, and after Complete it drops the consumed bytes before parsing the next request.
 * A Bad outcome carries the status to answer with, which ReasonPhrase and HttpResponse turn into a
 * full message.
 */
#include "http_message.h"

#include <charconv>

#include <fmt/format.h>

namespace stakeboard::sim {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z only, so the comparison does not depend on the locale and other bytes have
        // to match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

ParseOutcome bad(int status) {
    return ParseOutcome{ParseStatus::Bad, status, 0};
}

}  // namespace

const std::string* HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) {
            // The pointer refers into headers and lasts only until that list changes or the
            // request is parsed into again.
            return &value;
        }
    }
    return nullptr;
}

// The first match wins, and only the first '=' splits a pair, so "a=b=c" gives "b=c" for a. A key
// without '=' gives an empty string, which a caller can't tell from an absent key.
std::string HttpRequest::QueryValue(std::string_view key) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) {
            return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(amp + 1);
    }
    return {};
}

// The request is meaningful only when the outcome is Complete. Earlier exits leave it untouched or
// partly filled, and a request still waiting for its body already has its head in place.
ParseOutcome ParseRequest(std::string_view buffer, HttpRequest& request) {
    const size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        // Without this limit a sender that never ends its header could make the buffer grow
        // forever. The second check covers a header that is too long but arrived whole.
        return buffer.size() > MaxHeaderBytes ? bad(431) : ParseOutcome{};
    }
    if (headEnd > MaxHeaderBytes) {
        return bad(431);
    }
    std::string_view head = buffer.substr(0, headEnd);
    const size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const size_t firstBlank = line.find(' ');
    const size_t lastBlank = line.rfind(' ');
    // The method ends at the first blank and the version starts after the last one, so two
    // different blanks are needed. "GET /status" has one and is answered with 400.
    if (firstBlank == std::string_view::npos || lastBlank == firstBlank) {
        return bad(400);
    }
    const std::string_view version = line.substr(lastBlank + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        return bad(505);
    }
    // Clears what an earlier call left behind; headers are appended below and would otherwise pile
    // up with each retry.
    request = HttpRequest{};
    request.method = std::string(line.substr(0, firstBlank));
    const std::string_view target = line.substr(firstBlank + 1, lastBlank - firstBlank - 1);
    const size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) {
        request.query = std::string(target.substr(question + 1));
    }
    // HTTP/1.1 keeps the connection open unless told otherwise and HTTP/1.0 closes it; a
    // Connection header further down can reverse either default.
    request.keepAlive = version == "HTTP/1.1";

    size_t contentLength = 0;
    // A head without a line break is a request line alone, so there are no fields to read.
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string_view field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            return bad(400);
        }
        const std::string_view name = field.substr(0, colon);
        const std::string_view value = trim(field.substr(colon + 1));
        if (equalsIgnoreCase(name, "content-length")) {
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), contentLength);
            // A length that is negative, has trailing text or overflows size_t is malformed and
            // gets 400; a readable one that is merely too large gets 413 after the loop.
            if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) {
                return bad(400);
            }
        } else if (equalsIgnoreCase(name, "transfer-encoding")) {
            return bad(501);  // every client of a node declares the length
        } else if (equalsIgnoreCase(name, "connection")) {
            if (equalsIgnoreCase(value, "close")) {
                request.keepAlive = false;
            } else if (equalsIgnoreCase(value, "keep-alive")) {
                request.keepAlive = true;
            }
        }
        request.headers.emplace_back(std::string(name), std::string(value));
    }
    // Judged on the declared length before the body is awaited, so an oversized request is refused
    // without buffering it. It also keeps the sum below far from overflow.
    if (contentLength > MaxBodyBytes) {
        return bad(413);
    }
    // The 4 is the blank line's "\r\n\r\n". With headEnd 40 and a length of 5, the body is bytes
    // 44 to 48 and total is 49; bytes from 49 on belong to the next request and stay in the
    // buffer.
    const size_t total = headEnd + 4 + contentLength;
    if (buffer.size() < total) {
        return ParseOutcome{};
    }
    request.body = std::string(buffer.substr(headEnd + 4, contentLength));
    return ParseOutcome{ParseStatus::Complete, 0, total};
}

std::string_view ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

std::string HttpResponse(int status, std::string_view body, bool keepAlive, std::string_view contentType) {
    // Content-Length counts bytes, not characters, which matters for UTF-8 text such as the
    // Chinese account names. The Connection header is written in both cases, so the client need
    // not rely on its version's default.
    return fmt::format("HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: {}\r\n\r\n{}", status,
                       ReasonPhrase(status), contentType, body.size(), keepAlive ? "keep-alive" : "close", body);
}

}  // namespace stakeboard::sim
