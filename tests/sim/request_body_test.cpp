// Request bodies a node must refuse without falling over: each sent as raw HTTP to a simulator in this process.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "http_message.h"
#include "rpc_call.h"
#include "sim_test_support.h"

namespace stakeboard::sim {
namespace {

using test::RunningSim;

// A getinfo call whose parameters hold `levels` arrays one inside the other: the body nests levels + 2 deep.
std::string getinfoNested(size_t levels) {
    return R"({"method":"getinfo","params":{"x":)" + std::string(levels, '[') + std::string(levels, ']') + "}}";
}

TEST(SimRequestBody, NestingPastTheLimitIsRefusedAndTheNodeKeepsServing) {
    RunningSim net(2);
    ASSERT_TRUE(net.started());
    const std::string refused = fmt::format("the request nests deeper than {} levels", MaxRequestDepth);
    struct Case {
        const char* name;
        std::string body;
        int64_t code;
        std::string message;  // empty for a call that is carried out
    };
    const std::vector<Case> cases = {
        {"at the limit", getinfoNested(MaxRequestDepth - 2), codes::Ok, ""},
        {"one level past the limit", getinfoNested(MaxRequestDepth - 1), codes::BadRequest, refused},
        // Copying these parameters once recursed half a million times and took the whole process down.
        {"half a million levels", getinfoNested(500000), codes::BadRequest, refused},
        {"byte order mark before the nesting", "\xEF\xBB\xBF" + getinfoNested(500000), codes::BadRequest, refused},
        {"byte order mark before a call", "\xEF\xBB\xBF" + getinfoNested(1), codes::Ok, ""},
        {"brackets never closed", std::string(MaxBodyBytes, '['), codes::BadRequest, refused},
        {"brackets inside a text are text",
         R"({"method":"getinfo","params":{"memo":")" + std::string(500000, '[') + "\"}}", codes::Ok, ""},
        {"no JSON", "[1,", codes::BadRequest, "the request is not a JSON object"},
    };
    httplib::Client node("127.0.0.1", net.options().basePort);
    const httplib::Headers credentials = {{"user", net.options().rpcUser}, {"password", net.options().rpcPassword}};
    for (const Case& c : cases) {
        ASSERT_LE(c.body.size(), MaxBodyBytes) << c.name;
        const auto answer = node.Post("/rpc", credentials, c.body, "application/json");
        ASSERT_TRUE(answer) << c.name << ": " << httplib::to_string(answer.error());
        EXPECT_EQ(answer->status, 200) << c.name;
        const auto envelope = nlohmann::json::parse(answer->body, nullptr, false);
        ASSERT_TRUE(envelope.is_object()) << c.name << ": " << answer->body;
        EXPECT_EQ(envelope.value("code", int64_t{0}), c.code) << c.name << ": " << answer->body;
        if (!c.message.empty()) {
            EXPECT_EQ(envelope.value("message", std::string()), c.message) << c.name;
        }
        // Every node still answers the project's client.
        for (size_t n = 0; n < net.options().nodes; ++n) {
            const auto info = net.Client(n).GetInfo();
            EXPECT_TRUE(info.has_value()) << c.name << ", node " << n << ": " << test::ErrorText(info);
        }
    }
}

}  // namespace
}  // namespace stakeboard::sim
