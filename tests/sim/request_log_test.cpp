// The simulator's request log (--request-log NODE:FILE): every request the chosen node receives, byte for byte,
// whether it is parsed or answered from the reply cache; no other node's.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "options.h"
#include "sim_test_support.h"
#include "support/port_range.h"
#include "simulator.h"
#include "support/temp_dir.h"

namespace stakeboard::sim::test {
namespace {

// Sends `request` on the connection `fd` and reads the reply's head and declared body.
std::string askOn(int fd, const std::string& request) {
    // Expects a single send to take the whole request, which is reasonable for the few hundred
    // bytes used here.
    EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string reply;
    char buffer[4096];
    // Completeness is tested before each read. On a connection that stays open, one more recv
    // after the full reply would block with nothing left to come.
    for (;;) {
        const size_t head = reply.find("\r\n\r\n");
        if (head != std::string::npos) {
            const size_t length = reply.find("Content-Length: ");
            if (length != std::string::npos && length < head &&
                reply.size() >= head + 4 + std::stoul(reply.substr(length + 16))) {
                return reply;
            }
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // 0 is a close by the peer, a negative value an error. What has arrived so far is
        // returned, and the caller's search for "200 OK" judges it.
        if (n <= 0) {
            return reply;
        }
        reply.append(buffer, static_cast<size_t>(n));
    }
}

// The same arguments give the same bytes, which lets the test below rebuild the expected log by
// calling this again.
std::string request(const SimOptions& options, const std::string& method) {
    const std::string body = R"({"method":")" + method + R"(","params":{}})";
    return "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nuser: " + options.rpcUser +
           "\r\npassword: " + options.rpcPassword + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

TEST(SimRequestLog, HoldsEveryRequestOfItsNodeAsItCame) {
    stakeboard::test::TempDir dir;
    SimOptions options = OptionsOnFreePorts(2);
    options.requestLogPath = dir.file("requests.log");
    options.requestLogNode = 1;
    Simulator sim(options);
    ASSERT_TRUE(sim.Start().has_value());
    // All three requests to the logged node share this connection, so the log must separate
    // requests that arrive on one stream.
    const int logged = stakeboard::test::ConnectLoopback(options.basePort + 1);
    const int other = stakeboard::test::ConnectLoopback(options.basePort);
    EXPECT_GE(logged, 0);
    EXPECT_GE(other, 0);
    // The second "getinfo" is answered from the reply cache, unparsed: it is logged all the same.
    for (const char* method : {"getinfo", "getinfo", "listaccounts"}) {
        EXPECT_NE(askOn(logged, request(options, method)).find("200 OK"), std::string::npos) << method;
    }
    const std::string otherReply = askOn(other, request(options, "getinfo"));
    EXPECT_NE(otherReply.find("200 OK"), std::string::npos) << otherReply;
    ::close(logged);
    ::close(other);
    // The simulator is stopped before the file is read, so the comparison is made on a finished
    // log.
    sim.Stop();

    std::ifstream in(options.requestLogPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string mark = RequestLogMark;
    // Each record is the mark, the request's bytes and one added line break, as the body has none
    // of its own. Exact equality also proves that the other node's getinfo is absent.
    EXPECT_EQ(text.str(), mark + request(options, "getinfo") + "\n" + mark + request(options, "getinfo") + "\n" + mark +
                              request(options, "listaccounts") + "\n");
}

TEST(SimRequestLog, AFileThatCannotBeOpenedFailsTheStart) {
    SimOptions options = OptionsOnFreePorts(1);
    // The directory is missing, so opening the file fails. Start must return that as an error
    // instead of running without a log.
    options.requestLogPath = "/nonexistent-directory/requests.log";
    Simulator sim(options);
    const Status started = sim.Start();
    ASSERT_FALSE(started.has_value());
    EXPECT_NE(started.error().message.find("request log"), std::string::npos) << started.error().message;
}

}  // namespace
}  // namespace stakeboard::sim::test
