/*
 * Feeds hand-written HTTP replies to the incremental reply reader and checks what it reports. A
 * reader takes bytes through Feed in pieces of any size, is told through Closed when the peer
 * hangs up, and moves from Reading to Done or Failed. One table covers ordinary, odd and broken
 * replies, and two further tests cover the size cap and the reuse of a reader through Reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "rpc/http_reply_reader.h"
#include "rpc/wire_format.h"

namespace stakeboard::rpc {
namespace {

using State = HttpReplyReader::State;

struct Case {
    const char* name;
    std::string input;
    bool closeAfter;  // the node hangs up after sending `input`
    // The state once the input has been fed and, where asked for, the close has been reported.
    // Reading means the reply is still incomplete but not wrong so far.
    State state;
    // Stays 0 when no valid status line was read. A reply that breaks later keeps the status it
    // had, so failed rows can show 200 here.
    int status;
    const char* statusLine;
    // What was decoded up to the end or the failure; a reply cut off after "abc" still shows
    // "abc".
    const char* body;
    // Whether the connection may carry another request. That takes a finished 200 reply with an
    // end of its own, nothing after it, and a peer willing to keep the connection open.
    bool reusable;
};

// In the chunked row, ";x=y" after the size is ignored, and the size A is hexadecimal for 10, the
// length of " 12345678\n". Without a length or chunks the body ends when the peer closes, so the
// same close that completes "until close" is a failure for "cut off in the body". A status other
// than 200 is Done at the end of its headers with the body left out. HTTP/1.1 connections are
// reusable unless the reply says close, HTTP/1.0 ones only if it says keep-alive.
const Case Cases[] = {
    {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, State::Done, 200, "200 OK", "hello", true},
    {"no reason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", false, State::Done, 200, "200", "ok", true},
    {"bare line feeds", "HTTP/1.1 200 OK\nCONTENT-LENGTH:2\n\nok", false, State::Done, 200, "200 OK", "ok", true},
    {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, State::Done, 200, "200 OK", "", true},
    {"chunked",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\nA\r\n 12345678\n\r\n0\r\nX-Trailer: "
     "1\r\n\r\n",
     false, State::Done, 200, "200 OK", "hello 12345678\n", true},
    {"interim reply skipped", "HTTP/1.1 100 Continue\r\nX: y\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
     false, State::Done, 200, "200 OK", "ok", true},
    {"until close", "HTTP/1.1 200 OK\r\n\r\n{\"code\":2000}", true, State::Done, 200, "200 OK", "{\"code\":2000}",
     false},
    {"connection close", "HTTP/1.1 200 OK\r\nConnection: Keep-Alive, close\r\nContent-Length: 2\r\n\r\nok", false,
     State::Done, 200, "200 OK", "ok", false},
    {"http/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false, State::Done, 200, "200 OK", "ok", false},
    {"http/1.0 keep-alive", "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok", false,
     State::Done, 200, "200 OK", "ok", true},
    {"bytes after the reply", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1", false, State::Done, 200,
     "200 OK", "ok", false},
    {"other status, body unread", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 3\r\n\r\nabc", false, State::Done, 401,
     "401 Unauthorized", "", false},
    {"status without headers end", "HTTP/1.1 500 Internal Server Error\r\n", false, State::Reading, 500,
     "500 Internal Server Error", "", false},
    {"not http", "SSH-2.0-OpenSSH_9.2\r\n", false, State::Failed, 0, "", "", false},
    {"bad status line", "HTTP/1.1 2x0 OK\r\n", false, State::Failed, 0, "", "", false},
    {"status below 100", "HTTP/1.1 000 OK\r\n\r\n", false, State::Failed, 0, "", "", false},
    {"empty reply", "", true, State::Failed, 0, "", "", false},
    {"cut off in the head", "HTTP/1.1 200 OK\r\nContent-Le", true, State::Failed, 200, "200 OK", "", false},
    {"cut off in the body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true, State::Failed, 200, "200 OK",
     "abc", false},
    {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::Failed, 200,
     "200 OK", "", false},
    {"chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokX\r\n", false,
     State::Failed, 200, "200 OK", "ok", false},
    {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, State::Failed, 200, "200 OK", "", false},
    {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok", false, State::Failed,
     200, "200 OK", "", false},
    {"header without colon", "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n", false, State::Failed, 200, "200 OK", "",
     false},
};

// Every case read in one piece and a byte at a time: replies arrive cut anywhere.
TEST(HttpReplyReaderTest, ReadsRepliesWhateverTheirPieces) {
    for (const Case& c : Cases) {
        for (const bool byteByByte : {false, true}) {
            HttpReplyReader reader;
            if (byteByByte) {
                for (const char byte : c.input) {
                    // Feeding goes on after the reader is Done or Failed, so late bytes must not
                    // change a finished result. The exception is Reusable: in "bytes after the
                    // reply" the extra bytes arrive after Done and still have to make it false.
                    reader.Feed(std::string_view(&byte, 1));
                }
            } else {
                reader.Feed(c.input);
            }
            if (c.closeAfter) {
                // Reported last, after all the bytes, because it settles whether a reply without a
                // stated length is complete.
                reader.Closed();
            }
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ", whole"));
            EXPECT_EQ(reader.state(), c.state) << reader.Error();
            EXPECT_EQ(reader.Status(), c.status);
            EXPECT_EQ(reader.StatusLine(), c.statusLine);
            EXPECT_EQ(reader.Body(), c.body);
            EXPECT_EQ(reader.Reusable(), c.reusable);
            // There is an error text exactly when the reader has failed; a reply that is merely
            // incomplete has none.
            EXPECT_EQ(reader.Error().empty(), c.state != State::Failed);
        }
    }
}

TEST(HttpReplyReaderTest, BodiesPastTheCapFailAsSoonAsTheyAreAnnounced) {
    // Both announce one byte too many: the chunk size 1000001 is hexadecimal for 16,777,217, which
    // is 16 MiB plus 1. No body byte follows, so the failure has to come from the announcement
    // alone.
    const std::string announced[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(MaxReplyBytes + 1) + "\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000001\r\n",
    };
    for (const std::string& head : announced) {
        HttpReplyReader reader;
        EXPECT_EQ(reader.Feed(head), State::Failed) << head;
        EXPECT_TRUE(reader.Overflowed());
        EXPECT_EQ(reader.Error(), ReplyTooLargeText());
    }
    // This reply names no length, so the cap can take effect only while the body is coming in.
    HttpReplyReader endless;
    endless.Feed("HTTP/1.1 200 OK\r\n\r\n");
    const std::string piece(1024 * 1024, ' ');
    State state = State::Reading;
    // Up to 17 pieces of 1 MiB go one past the cap of 16 MiB. The loop stops at the first state
    // other than Reading.
    for (int i = 0; i < 17 && state == State::Reading; ++i) {
        state = endless.Feed(piece);
    }
    EXPECT_EQ(state, State::Failed);
    EXPECT_TRUE(endless.Overflowed());
    // The reader must not keep more than the cap even though the piece that crossed it was larger
    // than the room left.
    EXPECT_LE(endless.Body().size(), MaxReplyBytes);
}

TEST(HttpReplyReaderTest, ResetReadsTheNextReplyOnTheSameConnection) {
    HttpReplyReader reader;
    // The first reply is chunked and the second has a length, so chunk state left over from the
    // first would spoil the second.
    ASSERT_EQ(reader.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\n"), State::Done);
    reader.Reset();
    EXPECT_EQ(reader.state(), State::Reading);
    EXPECT_FALSE(reader.HasStatus());
    ASSERT_EQ(reader.Feed("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nb"), State::Done);
    EXPECT_EQ(reader.Body(), "b");
    // The count starts again at Reset: 17 bytes of status line, 19 of Content-Length, 2 for the
    // blank line and 1 of body make 39.
    EXPECT_EQ(reader.BytesRead(), 39u);
}

}  // namespace
}  // namespace stakeboard::rpc
