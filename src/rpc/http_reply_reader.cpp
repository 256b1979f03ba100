/*
 * Parses one HTTP/1.x reply piece by piece, as its bytes come off a connection. Feed runs the
 * current phase over the bytes at hand: line phases gather text up to a newline and pass it to
 * lineDone, body phases append to body_, and each step sets the phase for the next. The blank line
 * after the headers decides the framing: chunked, a fixed length, or up to the close of the
 * connection, which the caller reports through Closed. Once the state leaves Reading it stays put
 * until Reset, and persistent_ and trailing_ record what the exchange left of the connection.
 */
#include "rpc/http_reply_reader.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/utils/text.h"
#include "rpc/wire_format.h"

namespace stakeboard::rpc {

namespace {

// No node sends lines or headers anywhere near these; a peer that does is not speaking HTTP to us.
constexpr size_t MaxLineBytes = 64 * 1024;
constexpr size_t MaxHeadBytes = 256 * 1024;

constexpr std::string_view VersionPrefix = "HTTP/";

// Looks for a whole list member, ignoring case and blanks around it: "Keep-Alive, close" holds
// "close", while "closed" does not match.
bool containsToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (utils::EqualFoldAscii(utils::TrimBlanks(list.substr(0, comma)), token)) {
            return true;
        }
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return false;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

void HttpReplyReader::Reset() {
    *this = HttpReplyReader{};
}

HttpReplyReader::State HttpReplyReader::fail(std::string why) {
    state_ = State::Failed;
    error_ = std::move(why);
    return state_;
}

HttpReplyReader::State HttpReplyReader::Feed(std::string_view data) {
    // Bytes fed after the end change no result; they are only noted in trailing_.
    if (state_ != State::Reading) {
        trailing_ = trailing_ || !data.empty();
        return state_;
    }
    size_t pos = 0;
    while (pos < data.size() && state_ == State::Reading) {
        const std::string_view rest = data.substr(pos);
        switch (phase_) {
        case Phase::FixedBody:
        case Phase::ChunkData: {
            // Takes no more than the body or chunk still owes: with 10 bytes remaining and 25 at
            // hand, 10 are taken and the other 15 go round the loop under the next phase.
            const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, rest.size()));
            if (!appendBody(rest.substr(0, take))) {
                // Leaves the switch only; the loop ends because appendBody has set the state to
                // Failed.
                break;
            }
            pos += take;
            remaining_ -= take;
            if (remaining_ == 0) {
                if (phase_ == Phase::FixedBody) {
                    state_ = State::Done;
                } else {
                    phase_ = Phase::ChunkDataEnd;
                }
            }
            break;
        }
        case Phase::UntilClose:
            if (appendBody(rest)) {
                pos = data.size();
            }
            break;
        // The line phases. A line may be split over several calls, so line_ keeps the part read so
        // far.
        default: {
            const size_t newline = rest.find('\n');
            const std::string_view piece = rest.substr(0, newline);
            // Checked before appending, so a peer that never sends a newline cannot grow line_
            // past the limit.
            if (line_.size() + piece.size() > MaxLineBytes) {
                fail("HTTP reply line too long");
                break;
            }
            line_.append(piece);
            if (phase_ == Phase::StatusLine) {
                // Anything that is not HTTP fails at its first bytes, not after the time limit.
                const size_t known = std::min(line_.size(), VersionPrefix.size());
                if (std::string_view(line_).substr(0, known) != VersionPrefix.substr(0, known)) {
                    fail("Received a reply that is not HTTP");
                    break;
                }
            }
            if (newline == std::string_view::npos) {
                pos = data.size();
                break;
            }
            pos += newline + 1;
            std::string line = std::move(line_);
            line_.clear();
            // A bare "\n" ends a line as well as "\r\n" does.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lineDone(line);
            break;
        }
        }
    }
    bytesRead_ += pos;
    if (state_ == State::Done && pos < data.size()) {
        trailing_ = true;
    }
    return state_;
}

// A close completes only a body that is framed by it; in every other phase the reply is cut short.
HttpReplyReader::State HttpReplyReader::Closed() {
    if (state_ != State::Reading) {
        return state_;
    }
    if (phase_ == Phase::UntilClose) {
        state_ = State::Done;
        return state_;
    }
    if (bytesRead_ == 0 && line_.empty()) {
        return fail("Empty reply from server");
    }
    return fail(fmt::format("Connection closed by the node after {} bytes of its reply", bytesRead_));
}

HttpReplyReader::State HttpReplyReader::lineDone(std::string_view line) {
    if (phase_ == Phase::StatusLine || phase_ == Phase::Headers || phase_ == Phase::Trailers) {
        // The 2 stands for the line ending. The count runs on through interim replies and
        // trailers, so an endless series of either still meets the limit.
        headBytes_ += line.size() + 2;
        if (headBytes_ > MaxHeadBytes) {
            return fail("HTTP reply headers too large");
        }
    }
    switch (phase_) {
    case Phase::StatusLine:
        return statusLineDone(line);
    case Phase::Headers:
        return headerDone(line);
    case Phase::ChunkSize:
        return chunkSizeDone(line);
    case Phase::ChunkDataEnd:
        // Only the line ending may follow a chunk's data; other text means the announced size did
        // not match.
        if (!line.empty()) {
            return fail("Malformed chunk in HTTP reply");
        }
        phase_ = Phase::ChunkSize;
        return state_;
    case Phase::Trailers:
        if (line.empty()) {
            state_ = State::Done;
        }
        return state_;
    default:
        return state_;
    }
}

// The length test comes first because the fixed positions rely on it: "HTTP/1.1 200" is exactly 12
// characters, with the minor version at 7 and the code at 9 to 11.
HttpReplyReader::State HttpReplyReader::statusLineDone(std::string_view line) {
    // "HTTP/1.1 200 OK"; the reason may be empty or missing.
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || !isDigit(line[7]) || line[8] != ' ' ||
        !isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11]) || (line.size() > 12 && line[12] != ' ')) {
        return fail("Malformed HTTP status line");
    }
    const int code = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    if (code < 100) {
        return fail("Malformed HTTP status line");  // "000" would read as no status at all
    }
    // The version gives the default, kept open for 1.1 and closed for 1.0; a Connection header may
    // change it later.
    http10_ = line[7] == '0';
    persistent_ = !http10_;
    // 101 counts as final, since no further HTTP reply follows a protocol switch.
    if (code >= 100 && code < 200 && code != 101) {
        interimStatus_ = code;
    } else {
        status_ = code;
        statusLine_.assign(line.substr(9));
    }
    phase_ = Phase::Headers;
    return state_;
}

HttpReplyReader::State HttpReplyReader::headerDone(std::string_view line) {
    if (line.empty()) {
        return headDone();
    }
    if (interimStatus_ != 0 || line.front() == ' ' || line.front() == '\t') {
        return state_;  // an interim reply's headers, or a folded continuation: nothing we use
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return fail("Malformed header in HTTP reply");
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = utils::TrimBlanks(line.substr(colon + 1));
    if (utils::EqualFoldAscii(name, "Content-Length")) {
        // 19 digits always fit in 64 bits; a 20-digit number might overflow.
        if (value.empty() || value.size() > 19 || !std::all_of(value.begin(), value.end(), isDigit)) {
            return fail("Invalid Content-Length in HTTP reply");
        }
        uint64_t length = 0;
        for (const char c : value) {
            length = length * 10 + static_cast<uint64_t>(c - '0');
        }
        // A repeated header with the same length is accepted. Until the body starts, remaining_
        // holds the announced length.
        if (hasLength_ && length != remaining_) {
            return fail("Conflicting Content-Length in HTTP reply");
        }
        hasLength_ = true;
        remaining_ = length;
    } else if (utils::EqualFoldAscii(name, "Transfer-Encoding")) {
        // The last coding listed decides the framing: "gzip, chunked" is read as chunked.
        const size_t comma = value.rfind(',');
        chunked_ = utils::EqualFoldAscii(
            utils::TrimBlanks(comma == std::string_view::npos ? value : value.substr(comma + 1)), "chunked");
        if (!chunked_) {
            persistent_ = false;  // a coding we do not undo: the body runs to the end of the connection
            transferCoded_ = true;
        }
    } else if (utils::EqualFoldAscii(name, "Connection")) {
        if (containsToken(value, "close")) {
            persistent_ = false;
        } else if (http10_ && containsToken(value, "keep-alive")) {
            persistent_ = true;
        }
    }
    return state_;
}

HttpReplyReader::State HttpReplyReader::headDone() {
    // The final reply follows an interim one, so parsing returns to a status line.
    if (interimStatus_ != 0) {
        interimStatus_ = 0;
        phase_ = Phase::StatusLine;
        return state_;
    }
    if (status_ != 200) {
        persistent_ = false;  // the body stays unread on the connection
        state_ = State::Done;
        return state_;
    }
    if (chunked_) {
        // Chunked framing wins over a Content-Length, but a reply that carries both costs the
        // connection its reuse.
        persistent_ = persistent_ && !hasLength_;
        phase_ = Phase::ChunkSize;
    } else if (hasLength_ && !transferCoded_) {
        if (remaining_ > MaxReplyBytes) {
            overflowed_ = true;
            return fail(ReplyTooLargeText());
        }
        phase_ = Phase::FixedBody;
        // An empty body has to end here: the loop in Feed runs only while bytes are left, and none
        // may follow.
        if (remaining_ == 0) {
            state_ = State::Done;
        }
    } else {
        persistent_ = false;
        phase_ = Phase::UntilClose;
    }
    return state_;
}

HttpReplyReader::State HttpReplyReader::chunkSizeDone(std::string_view line) {
    // Extensions after ";" are dropped: "1a;x=1" gives "1a", which is 1 * 16 + 10 = 26.
    const std::string_view digits = utils::TrimBlanks(line.substr(0, line.find(';')));
    // 15 hex digits are 60 bits, so neither the size nor its sum with body_.size() below can
    // overflow.
    if (digits.empty() || digits.size() > 15) {
        return fail("Malformed chunk size in HTTP reply");
    }
    uint64_t size = 0;
    for (const char c : digits) {
        const int value = hexValue(c);
        if (value < 0) {
            return fail("Malformed chunk size in HTTP reply");
        }
        size = size * 16 + static_cast<uint64_t>(value);
    }
    // A zero size marks the last chunk; trailer lines may follow, up to a blank one.
    if (size == 0) {
        phase_ = Phase::Trailers;
        return state_;
    }
    if (body_.size() + size > MaxReplyBytes) {
        overflowed_ = true;
        return fail(ReplyTooLargeText());
    }
    remaining_ = size;
    phase_ = Phase::ChunkData;
    return state_;
}

// Appends the whole piece or nothing. Fixed and chunked sizes are checked when announced, so this
// is the check that bounds a body running to the close.
bool HttpReplyReader::appendBody(std::string_view data) {
    if (body_.size() + data.size() > MaxReplyBytes) {
        overflowed_ = true;
        fail(ReplyTooLargeText());
        return false;
    }
    body_.append(data);
    return true;
}

}  // namespace stakeboard::rpc
