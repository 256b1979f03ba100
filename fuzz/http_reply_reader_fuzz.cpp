// The node transport's reply reader fed a reply as a socket would deliver it: in pieces, cut where the input's
// first bytes say. Whatever the cuts, the reader must end where one whole feed and a byte-at-a-time feed end.
//
// Input: byte 0 holds the number of cuts (its low three bits), the next that many bytes each the distance
// to the next cut less one; the rest is the reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "rpc/http_reply_reader.h"
#include "rpc/wire_format.h"

namespace {

using stakeboard::rpc::HttpReplyReader;
using State = HttpReplyReader::State;

// Everything a caller can ask the reader once the reply has been fed and, if still unfinished, closed.
struct Outcome {
    State afterFeed = State::Reading;
    State state = State::Reading;
    bool hasStatus = false;
    int status = 0;
    std::string statusLine;
    std::string body;
    bool overflowed = false;
    std::string error;
    bool reusable = false;
    size_t bytesRead = 0;
};

Outcome finish(HttpReplyReader& reader) {
    Outcome out;
    out.afterFeed = reader.state();
    if (reader.state() == State::Reading) {
        out.bytesRead = reader.BytesRead();  // every byte fed so far, whatever the pieces
        reader.Closed();
    } else if (reader.state() == State::Done) {
        out.bytesRead = reader.BytesRead();  // the reply's own bytes
    }
    out.state = reader.state();
    out.hasStatus = reader.HasStatus();
    out.status = reader.Status();
    out.statusLine = reader.StatusLine();
    out.body = reader.Body();
    out.overflowed = reader.Overflowed();
    out.error = reader.Error();
    out.reusable = reader.Reusable();
    return out;
}

Outcome feed(HttpReplyReader& reader, const std::vector<std::string_view>& pieces) {
    for (const std::string_view piece : pieces) {
        reader.Feed(piece);
    }
    return finish(reader);
}

void checkSame(const Outcome& a, const Outcome& b, const char* how) {
    FUZZ_CHECK(a.afterFeed == b.afterFeed, how);
    FUZZ_CHECK(a.state == b.state, how);
    FUZZ_CHECK(a.hasStatus == b.hasStatus && a.status == b.status && a.statusLine == b.statusLine, how);
    FUZZ_CHECK(a.body == b.body, how);
    FUZZ_CHECK(a.overflowed == b.overflowed, how);
    FUZZ_CHECK(a.error == b.error, how);
    FUZZ_CHECK(a.reusable == b.reusable, how);
    FUZZ_CHECK(a.bytesRead == b.bytesRead, how);
}

void checkConsistent(const Outcome& o, size_t inputSize) {
    FUZZ_CHECK(o.state != State::Done || o.hasStatus, "a finished reply has its status");
    if (o.hasStatus) {
        FUZZ_CHECK(o.status >= 100 && o.status <= 999 && (o.status >= 200 || o.status == 101),
                   "the final status is three digits and not interim");
        FUZZ_CHECK(o.statusLine.size() >= 3 && o.statusLine.substr(0, 3) == std::to_string(o.status),
                   "the status line starts with the status");
    } else {
        FUZZ_CHECK(o.status == 0 && o.statusLine.empty(), "no status line without a status");
    }
    FUZZ_CHECK(o.body.empty() || o.status == 200, "only a 200 reply has its body read");
    FUZZ_CHECK(o.body.size() <= stakeboard::rpc::MaxReplyBytes, "the body stays under the cap");
    FUZZ_CHECK(o.bytesRead <= inputSize && o.body.size() <= inputSize, "nothing is read that was not fed");
    FUZZ_CHECK((o.state == State::Failed) == !o.error.empty(), "a failure, and only a failure, says why");
    FUZZ_CHECK(!o.overflowed || (o.state == State::Failed && o.error == stakeboard::rpc::ReplyTooLargeText()),
               "an overflow fails with its text");
    FUZZ_CHECK(!o.reusable || o.state == State::Done, "only a finished reply leaves the connection reusable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t cuts = std::min<size_t>(data[0] & 7, size - 1);
    const std::string_view reply(reinterpret_cast<const char*>(data) + 1 + cuts, size - 1 - cuts);

    std::vector<std::string_view> pieces;
    size_t at = 0;
    for (size_t i = 0; i < cuts && at < reply.size(); ++i) {
        const size_t length = std::min<size_t>(size_t{data[1 + i]} + 1, reply.size() - at);
        pieces.push_back(reply.substr(at, length));
        at += length;
    }
    pieces.push_back(reply.substr(at));

    HttpReplyReader whole;
    const Outcome once = feed(whole, {reply});
    checkConsistent(once, reply.size());

    HttpReplyReader split;
    checkSame(once, feed(split, pieces), "cut where the input says");

    if (reply.size() <= 4096) {
        std::vector<std::string_view> bytes;
        for (size_t i = 0; i < reply.size(); ++i) {
            bytes.push_back(reply.substr(i, 1));
        }
        HttpReplyReader byByte;
        checkSame(once, feed(byByte, bytes), "a byte at a time");
    }

    // A reader made ready again reads the next reply as a fresh one would.
    split.Reset();
    checkSame(once, feed(split, pieces), "after Reset");
    return 0;
}
