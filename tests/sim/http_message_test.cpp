/*
 * Feeds raw HTTP text to ParseRequest and checks the outcomes a caller must handle: a complete
 * request with the number of bytes it consumed, an incomplete one that needs more input, and a bad
 * one with the status to answer. The caller owns the buffer and skips the consumed bytes itself
 * before parsing the next request. The last test compares a built response byte for byte.
 */
#include <gtest/gtest.h>

#include "http_message.h"

namespace stakeboard::sim {
namespace {

TEST(HttpRequestParse, ReadsOneRequestAndLeavesTheNextInTheBuffer) {
    const std::string first =
        "POST /rpc HTTP/1.1\r\nHost: x\r\nUSER: alice\r\npassword: \r\nContent-Length: 5\r\n\r\nhello";
    const std::string buffer = first + "GET /v1/GetBlockBase?a=1&b=2 HTTP/1.1\r\n\r\n";
    HttpRequest request;
    const ParseOutcome outcome = ParseRequest(buffer, request);
    ASSERT_EQ(outcome.status, ParseStatus::Complete);
    EXPECT_EQ(outcome.consumed, first.size());
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/rpc");
    EXPECT_EQ(request.body, "hello");
    // The header was sent as USER, so the lookup must ignore letter case.
    ASSERT_NE(request.Header("user"), nullptr);
    EXPECT_EQ(*request.Header("user"), "alice");
    // A header sent without a value must still be found, as an empty text and not as a null
    // pointer.
    ASSERT_NE(request.Header("Password"), nullptr);
    EXPECT_EQ(*request.Header("Password"), "");
    EXPECT_TRUE(request.keepAlive);

    HttpRequest next;
    ASSERT_EQ(ParseRequest(std::string_view(buffer).substr(outcome.consumed), next).status, ParseStatus::Complete);
    EXPECT_EQ(next.path, "/v1/GetBlockBase");
    EXPECT_EQ(next.QueryValue("b"), "2");
    EXPECT_EQ(next.QueryValue("c"), "");
}

TEST(HttpRequestParse, OutcomeTable) {
    struct Case {
        std::string text;
        ParseStatus status;
        int errorStatus;
    };
    // A declared length is judged before the body arrives: 10 with five bytes present is
    // Incomplete, while 99999999 is refused at once with 413. The last entry never ends its
    // headers, yet their size alone makes it Bad instead of Incomplete.
    const std::vector<Case> cases = {
        {"POST /rpc HTTP/1.1\r\nContent-Length: 10\r\n\r\nshort", ParseStatus::Incomplete, 0},
        {"POST /rpc HTTP/1.1\r\nContent-Le", ParseStatus::Incomplete, 0},
        {"POST /rpc HTTP/2\r\n\r\n", ParseStatus::Bad, 505},
        {"garbage\r\n\r\n", ParseStatus::Bad, 400},
        {"POST /rpc HTTP/1.1\r\nno colon here\r\n\r\n", ParseStatus::Bad, 400},
        {"POST /rpc HTTP/1.1\r\nContent-Length: x1\r\n\r\n", ParseStatus::Bad, 400},
        {"POST /rpc HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", ParseStatus::Bad, 501},
        {"POST /rpc HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", ParseStatus::Bad, 413},
        {"GET / HTTP/1.1\r\nX: " + std::string(MaxHeaderBytes, 'a'), ParseStatus::Bad, 431},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        const ParseOutcome outcome = ParseRequest(c.text, request);
        EXPECT_EQ(outcome.status, c.status) << c.text.substr(0, 60);
        if (c.status == ParseStatus::Bad) {
            EXPECT_EQ(outcome.errorStatus, c.errorStatus) << c.text.substr(0, 60);
        }
    }
}

TEST(HttpRequestParse, ConnectionHeaderDecidesKeepAlive) {
    // One object serves all three parses, so each must set the flag anew; HTTP/1.0 closes unless
    // Keep-Alive is asked for.
    HttpRequest request;
    ASSERT_EQ(ParseRequest("GET / HTTP/1.1\r\nConnection: close\r\n\r\n", request).status, ParseStatus::Complete);
    EXPECT_FALSE(request.keepAlive);
    ASSERT_EQ(ParseRequest("GET / HTTP/1.0\r\n\r\n", request).status, ParseStatus::Complete);
    EXPECT_FALSE(request.keepAlive);
    ASSERT_EQ(ParseRequest("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", request).status, ParseStatus::Complete);
    EXPECT_TRUE(request.keepAlive);
}

TEST(HttpResponse, DeclaresTheLengthAndTheStatusLine) {
    EXPECT_EQ(HttpResponse(401, "no", true, "text/plain"),
              "HTTP/1.1 401 Unauthorized\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: "
              "keep-alive\r\n\r\nno");
}

}  // namespace
}  // namespace stakeboard::sim
