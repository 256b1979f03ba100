#include <gtest/gtest.h>

#include <sys/socket.h>

#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>

#include "rpc/client.h"
#include "rpc/requests.h"
#include "support/fake_node.h"

namespace stakeboard::rpc {
namespace {

using nlohmann::json;

// Folds the recorded headers into a sorted map, so a comparison does not depend on the order they
// arrived in. Names are compared with their case, and a name that occurs twice keeps its last
// value.
std::map<std::string, std::string> headerMap(const test::RecordedRequest& request) {
    std::map<std::string, std::string> headers;
    for (const auto& [name, value] : request.headers) {
        headers[name] = value;
    }
    return headers;
}

// Every method sends exactly this body, with exactly these headers.
TEST(ClientTest, EveryMethodSendsItsExactRequest) {
    // No body is set here, so the node's default reply has to count as a success for each method
    // in the table.
    test::FakeNode node;
    const peerHTTPPolling client = NewClient(node.endpoint(), "rpc-user", "rpc-pass");
    // The methods return different result types; wrapping each call in a function that yields a
    // bool lets them share one table.
    struct Row {
        std::function<bool()> call;  // true when the call succeeded
        const char* body;
    };
    // Bodies are compared as text, so key order and the absence of spaces count: keys stand in
    // alphabetical order. Methods without arguments omit "params", except getinfo, which sends an
    // empty object. SendToAddress turns a freezing argument of 0 into a frozen_height of 7 but
    // sends 1 as 1. Comma lists become arrays without trimming: "N1,N2," gives three netids, the
    // last one empty, while "" gives an empty array.
    const Row rows[] = {
        {[&] { return client.GetInfo().has_value(); }, R"({"method":"getinfo","params":{}})"},
        {[&] { return client.ListAccounts().has_value(); },
         R"({"method":"listaccounts","params":{"page":1,"page_size":100}})"},
        {[&] { return client.GetNewAddress("wallet", "新地址").has_value(); },
         R"({"method":"getnewaddress","params":{"name":"新地址","password":"wallet"}})"},
        {[&] { return client.GetPublicKey("VX1").has_value(); },
         R"({"method":"getpublickey","params":{"address":"VX1"}})"},
        {[&] { return client.GetWitnessesList().has_value(); }, R"({"method":"getwitnesslist"})"},
        {[&] { return client.GetAllCommunityAddr().has_value(); }, R"({"method":"getallcommunityaddr"})"},
        {[&] { return client.GetCommunityNodeDetail("VX1").has_value(); },
         R"({"method":"getcommunitynodedetail","params":{"address":"VX1","page":1,"page_size":10}})"},
        {[&] { return client.GetLightNodeDetail("VX1").has_value(); },
         R"({"method":"getlightnodedetail","params":{"address":"VX1"}})"},
        {[&] { return client.GetNames().has_value(); }, R"({"method":"getnames"})"},
        {[&] { return client.FindName("alice").has_value(); }, R"({"method":"findname","params":{"name":"alice"}})"},
        // A transfer of 1 coin with fee 0.1 and no freezing; amounts and fees are whole base units.
        {[&] { return client.SendToAddress("VS", "VT", "pw", 0, 100000000, 10000000).has_value(); },
         R"({"method":"sendtoaddress","params":{"address":"VT","amount":100000000,"changeaddress":"VS",)"
         R"("frozen_height":7,"gas":10000000,"pwd":"pw","srcaddress":"VS"}})"},
        {[&] { return client.SendToAddress("VS", "VT", "pw", 1, 29000000, 10000000).has_value(); },
         R"({"method":"sendtoaddress","params":{"address":"VT","amount":29000000,"changeaddress":"VS",)"
         R"("frozen_height":1,"gas":10000000,"pwd":"pw","srcaddress":"VS"}})"},
        {[&] { return client.Depositin("pw", "见证人", 100000000000, 10000000, 35).has_value(); },
         R"({"method":"depositin","params":{"amount":100000000000,"gas":10000000,"payload":"见证人","pwd":"pw",)"
         R"("rate":35}})"},
        {[&] { return client.Depositout("", "pw", 100000000000, 10000000).has_value(); },
         R"({"method":"depositout","params":{"amount":100000000000,"gas":10000000,"pwd":"pw","witness":""}})"},
        {[&] { return client.VoteIn(1, "VA", "VW", "pw", 1000000000, 10000000, 35, "社区").has_value(); },
         R"({"method":"votein","params":{"address":"VA","amount":1000000000,"gas":10000000,"payload":"社区",)"
         R"("pwd":"pw","rate":35,"votetype":1,"witness":"VW"}})"},
        {[&] { return client.VoteOut(3, "VA", "pw", "", 110000000, 10000000).has_value(); },
         R"({"method":"voteout","params":{"address":"VA","amount":110000000,"gas":10000000,"payload":"",)"
         R"("pwd":"pw","votetype":3}})"},
        {[&] { return client.CommunityDistribute("VA", "pw", 10000000).has_value(); },
         R"({"method":"communitydistribute","params":{"gas":10000000,"pwd":"pw","srcaddress":"VA"}})"},
        {[&] { return client.NameInReg("VA", "pw", "alice", "", 100000000, 10000000, "").has_value(); },
         R"({"method":"namesinreg","params":{"addrcoins":[],"address":"VA","amount":100000000,"gas":10000000,)"
         R"("name":"alice","netids":[],"pwd":"pw"}})"},
        {[&] { return client.NameInReg("VA", "pw", "alice", "N1,N2,", 100000000, 10000000, "P1,, P2").has_value(); },
         R"({"method":"namesinreg","params":{"addrcoins":["P1",""," P2"],"address":"VA","amount":100000000,)"
         R"("gas":10000000,"name":"alice","netids":["N1","N2",""],"pwd":"pw"}})"},
        {[&] { return client.NameInUpdate("VA", "pw", "alice", "N1", 10000000, "P1").has_value(); },
         R"({"method":"namesinupdate","params":{"addrcoins":["P1"],"address":"VA","gas":10000000,"name":"alice",)"
         R"("netids":["N1"],"pwd":"pw"}})"},
        {[&] { return client.NameInRenew("VA", "pw", "alice", 10000000).has_value(); },
         R"({"method":"namesinrenew","params":{"address":"VA","gas":10000000,"name":"alice","pwd":"pw"}})"},
        {[&] { return client.NameInTransfer("VB", "pw", "alice", 10000000).has_value(); },
         R"({"method":"namesintansfer","params":{"address":"VB","gas":10000000,"name":"alice","pwd":"pw"}})"},
        {[&] { return client.NameOut("VA", "pw", "alice", 10000000).has_value(); },
         R"({"method":"namesout","params":{"address":"VA","gas":10000000,"name":"alice","pwd":"pw"}})"},
        {[&] {
             return client.CreateMultsignAddress("VA", "pw", "多签", 10000000, {"K1", "K2"}).has_value();
         },
         R"({"method":"createmultsign","params":{"gas":10000000,"name":"多签","puks":["K1","K2"],"pwd":"pw",)"
         R"("srcaddress":"VA"}})"},
    };
    // One node serves the whole table and keeps its requests, so after row i it must hold exactly
    // i + 1. A retry or an extra call by any method would break that count.
    for (size_t i = 0; i < std::size(rows); ++i) {
        ASSERT_TRUE(rows[i].call()) << rows[i].body;
        const auto requests = node.requests();
        // This has to stop the test on a mismatch, because back() on an empty vector is undefined.
        ASSERT_EQ(requests.size(), i + 1);
        const test::RecordedRequest& request = requests.back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/rpc");
        EXPECT_EQ(request.body, rows[i].body);
        const auto headers = headerMap(request);
        // Comparing whole maps makes an unexpected extra header fail as well as a missing one.
        // Content-Length counts bytes, not characters: "新地址" adds nine, not three.
        EXPECT_EQ(headers, (std::map<std::string, std::string>{{"Content-Length", std::to_string(request.body.size())},
                                                               {"Host", node.endpoint()},
                                                               {"password", "rpc-pass"},
                                                               {"user", "rpc-user"}}))
            << rows[i].body;
    }
}

// The request as it crosses the wire, read off a plain socket.
TEST(ClientTest, EmptyCredentialsStillSendBothHeadersInLowerCase) {
    // The handler runs while this thread is blocked in the client call, so the text crosses
    // threads and needs the mutex. Both variables are declared before the server so that they
    // outlive it.
    std::mutex mutex;
    std::string raw;
    test::RawServer node([&](int fd, const std::atomic<bool>&) {
        std::string request;
        char buffer[4096];
        // One recv may return only part of the request. The body comes last, so once it has been
        // seen the headers are in the buffer too.
        while (request.find("{\"method\":\"getnames\"}") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero means the client closed the connection and a negative value is an error.
            // Leaving the loop lets the comparison below show what did arrive, where reading on
            // could spin.
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(n));
        }
        {
            // The copy is made before the reply is sent, so it is complete by the time GetNames
            // returns.
            std::lock_guard lock(mutex);
            raw = request;
        }
        // The length of 13 is that of {"code":2000} exactly. The reply carries no result at all,
        // and GetNames must still succeed on it. MSG_NOSIGNAL turns a write to a closed connection
        // into an error return where SIGPIPE would end the test process.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n{\"code\":2000}";
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    ASSERT_TRUE(NewClient(node.endpoint(), "", "").GetNames());
    std::lock_guard lock(mutex);
    // Full equality fixes the header order and case, and shows that an empty credential leaves
    // nothing after the colon, not even a space. The body {"method":"getnames"} is 21 bytes long.
    EXPECT_EQ(raw, "POST /rpc HTTP/1.1\r\nHost: " + node.endpoint() +
                       "\r\nuser:\r\npassword:\r\nContent-Length: 21\r\n\r\n{\"method\":\"getnames\"}");
}

// Missing or odd data has three outcomes here: an absent value inside a successful result, a
// skipped entry, or a failed call. Each block below pins which one applies to which method.
TEST(ClientTest, RepliesAreReadIntoTheirRecords) {
    test::FakeNode node;
    const peerHTTPPolling client = NewClient(node.endpoint(), "u", "p");

    // The height is 2^64 - 1, which would not survive a trip through a double or a signed 64-bit
    // integer.
    node.setBody(R"({"code":2000,"result":{"HighestBlock":18446744073709551615,"CurrentBlock":12,"LightNode":100}})");
    Result<RespGetInfo> info = client.GetInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->HighestBlock, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(info->LightNode, 100u);

    // Keys match without regard to case: "addrcoin" fills AddrCoin, which the UTF-8 test below
    // sends as "AddrCoin". The null entry is dropped, so two entries load as one record.
    node.setBody(R"({"code":2000,"result":[{"addrcoin":"VX","value":5,"type":4},null]})");
    Result<std::vector<RespListAccounts>> accounts = client.ListAccounts();
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->size(), 1u);
    EXPECT_EQ((*accounts)[0].AddrCoin, "VX");
    EXPECT_EQ((*accounts)[0].Type, 4);

    // A null result is a success with nothing in it. Lists come back empty, FindName gives a
    // record with an empty name, and the detail calls give an empty optional inside a successful
    // result, which is why has_value is reached through the arrow.
    node.setBody(R"({"code":2000,"result":null})");
    EXPECT_TRUE(client.ListAccounts()->empty());
    EXPECT_FALSE(client.GetCommunityNodeDetail("VX")->has_value());
    EXPECT_FALSE(client.GetLightNodeDetail("VX")->has_value());
    EXPECT_EQ(client.FindName("x")->Name, "");
    EXPECT_FALSE(client.CreateMultsignAddress("VA", "pw", "m", 10'000'000, {"K1", "K2"})->MultAddress.has_value());

    // A public key that is not text fails the whole call, unlike the multisign address below,
    // which merely stays absent.
    node.setBody(R"({"code":2000,"result":{"puk":5}})");
    EXPECT_FALSE(client.GetPublicKey("VX"));

    node.setBody(R"({"code":2000,"result":{"puk":"PK"}})");
    EXPECT_EQ(client.GetPublicKey("VX")->at("puk"), "PK");

    node.setBody(R"({"code":2000,"result":{"mult_address":"X"}})");
    EXPECT_EQ(client.CreateMultsignAddress("VA", "pw", "m", 10'000'000, {"K1", "K2"})->MultAddress, "X");
    // An address that is not a text is no address; a result that is not an object fails the call.
    node.setBody(R"({"code":2000,"result":{"mult_address":7}})");
    EXPECT_FALSE(client.CreateMultsignAddress("VA", "pw", "m", 10'000'000, {"K1", "K2"})->MultAddress.has_value());
    node.setBody(R"({"code":2000,"result":["X"]})");
    // The dot asks whether the call itself succeeded; the arrow in the earlier checks asks whether
    // an address was present.
    EXPECT_FALSE(client.CreateMultsignAddress("VA", "pw", "m", 10'000'000, {"K1", "K2"}).has_value());

    node.setBody(R"({"code":2000,"result":{"g":10000000,"vot":[{"value":1}]}})");
    Result<RespSendToAddress> sent = client.SendToAddress("VS", "VT", "pw", 0, 100000000, 10000000);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->G, 10000000u);
    ASSERT_EQ(sent->Vot.size(), 1u);

    // Digits inside a string are not converted: a fee sent as text fails the call.
    node.setBody(R"({"code":2000,"result":{"g":"10000000"}})");
    EXPECT_FALSE(client.SendToAddress("VS", "VT", "pw", 0, 100000000, 10000000));

    // A transaction whose result nobody reads succeeds whatever it holds.
    node.setBody(R"({"code":2000,"result":"anything"})");
    EXPECT_TRUE(client.NameOut("VA", "pw", "alice", 10000000));

    // A code other than 2000 makes the call fail, and the node's own message becomes the error
    // text.
    node.setBody(R"({"code":3001,"message":"密码错误"})");
    EXPECT_EQ(client.Depositin("pw", "w", 1, 10000000, 0).error().message, "密码错误");
}

// `count` copies of `entry` as a JSON array, inside `before` and `after`.
std::string repeated(const std::string& before, const std::string& entry, size_t count, const std::string& after) {
    std::string text = before + "[";
    // Reserves once for the whole text, counting a comma for every entry and two brackets. That is
    // one byte more than needed, as the first entry has no comma: "B", "{}" twice and "E" reserve
    // 10 for the 9 bytes of B[{},{}]E.
    text.reserve(before.size() + count * (entry.size() + 1) + after.size() + 2);
    for (size_t i = 0; i < count; ++i) {
        text += i == 0 ? "" : ",";
        text += entry;
    }
    return text + "]" + after;
}

// Every list a reply can carry is refused as malformed past 10,000 entries, before a record is built;
// 10,000 entries still load.
TEST(ClientTest, ListsLongerThanTenThousandEntriesAreRefused) {
    test::FakeNode node;
    const peerHTTPPolling client = NewClient(node.endpoint(), "u", "p");
    const std::string refused = "回复格式错误：列表超过 10000 项，已拒绝";
    // A reply is before, the bracketed list, then after, so a row can place its list at any depth.
    // Each call reports only a count, which lets different record types share the table.
    struct Row {
        const char* what;
        std::string before;
        std::string entry;
        std::string after;
        std::function<Result<size_t>()> call;  // entries loaded
    };
    // Reduces any list result to its length and passes a failure through unchanged, so the message
    // can still be compared.
    auto size = [](auto result) -> Result<size_t> {
        if (!result) {
            return std::unexpected(result.error());
        }
        return result->size();
    };
    // In the findname row the list sits inside the result object, so its tail closes two braces
    // and its call counts NetIds itself.
    const Row rows[] = {
        {"listaccounts", R"({"code":2000,"result":)", "{}", "}", [&] { return size(client.ListAccounts()); }},
        {"getwitnesslist", R"({"code":2000,"result":)", R"({"Addr":"W"})", "}",
         [&] { return size(client.GetWitnessesList()); }},
        {"getallcommunityaddr", R"({"code":2000,"result":)", R"({"Name":"c"})", "}",
         [&] { return size(client.GetAllCommunityAddr()); }},
        {"getnames", R"({"code":2000,"result":)", R"({"Name":"n"})", "}", [&] { return size(client.GetNames()); }},
        {"findname NetIds", R"({"code":2000,"result":{"Name":"n","NetIds":)", R"("VX")", "}}",
         [&]() -> Result<size_t> {
             Result<Nameinfo> name = client.FindName("n");
             if (!name) {
                 return std::unexpected(name.error());
             }
             return name->NetIds.size();
         }},
    };
    for (const Row& row : rows) {
        // Ten times the limit must be refused; afterwards the same client must load a reply of
        // exactly 10,000, which shows that the limit is inclusive and that a refusal does not
        // spoil later calls.
        node.setBody(repeated(row.before, row.entry, 100000, row.after));
        Result<size_t> flooded = row.call();
        ASSERT_FALSE(flooded) << row.what;
        EXPECT_EQ(flooded.error().message, refused) << row.what;

        node.setBody(repeated(row.before, row.entry, 10000, row.after));
        Result<size_t> full = row.call();
        ASSERT_TRUE(full) << row.what << ": " << full.error().message;
        EXPECT_EQ(*full, 10000u) << row.what;
    }
    // 16 MiB of empty entries, the largest reply read at all, is refused the same way.
    node.setBody(repeated(R"({"code":2000,"result":)", "{}", (16 * 1024 * 1024 - 40) / 3, "}"));
    // Each "{}" with its comma takes 3 bytes, so the body holds 5,592,392 entries. With the 22
    // bytes before the list, its brackets and the final brace it comes to 16,777,200 bytes, 16
    // short of 16 MiB, so the entry limit is what refuses it and not the size limit.
    EXPECT_EQ(client.ListAccounts().error().message, refused);
}

// Bytes that are not well-formed UTF-8 in one label become U+FFFD; the rest of the reply loads as sent.
TEST(ClientTest, BadUtf8InsideAReplyIsReplacedNotFatal) {
    test::FakeNode node;
    const peerHTTPPolling client = NewClient(node.endpoint(), "u", "p");
    // Each pair is the label as sent and as read. Raw bad bytes are replaced one for one: the
    // three bytes of the surrogate give three U+FFFD, the cut sequence two. A lone escaped
    // surrogate gives a single one. The doubled backslashes put a JSON escape into the reply, not
    // a raw byte.
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xe9", "caf\xEF\xBF\xBD"},                            // Latin-1
        {"\xff\xfe", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // never in UTF-8
        {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong "/"
        {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xe4\xb8", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a cut sequence
        {"主账户", "主账户"},                                      // well-formed stays as sent
        {"\\ud800x", "\xEF\xBF\xBDx"},                             // an escaped lone high surrogate
        {"\\udc00", "\xEF\xBF\xBD"},                               // an escaped lone low surrogate
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},                    // an escaped pair stays what it is
    };
    for (const auto& [sent, read] : cases) {
        // The label is followed directly by its closing quote. A repair that swallowed that quote
        // along with "\xe9" or the cut sequence would break the JSON, so the later fields and the
        // second entry are checked too.
        node.setBody("{\"code\":2000,\"result\":[{\"Name\":\"" + sent +
                     "\",\"AddrCoin\":\"VX\",\"Value\":5},{\"Name\":\"ok\",\"AddrCoin\":\"VY\",\"Value\":6}]}");
        Result<std::vector<RespListAccounts>> accounts = client.ListAccounts();
        ASSERT_TRUE(accounts) << accounts.error().message;
        ASSERT_EQ(accounts->size(), 2u);
        EXPECT_EQ((*accounts)[0].Name, read);
        EXPECT_EQ((*accounts)[0].AddrCoin, "VX");
        EXPECT_EQ((*accounts)[1].Name, "ok");
        EXPECT_EQ((*accounts)[1].Value, 6u);
    }
    // A node's failure message with a bad byte reaches the caller repaired as well.
    node.setBody("{\"code\":5001,\"message\":\"wallet \xff\"}");
    EXPECT_EQ(client.GetInfo().error().message, "wallet \xEF\xBF\xBD");
}

// Amounts and fees are whole base units now; the one double left on the wire is the reward-share rate.
TEST(ClientTest, ARateThatIsNotANumberIsRefusedAndNothingIsSent) {
    test::FakeNode node;
    const peerHTTPPolling client = NewClient(node.endpoint(), "u", "p");
    // JSON has no form for NaN or infinity, and nlohmann::json would write either one as null, so
    // such a rate has to be stopped before the body is built.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(client.VoteIn(2, "VA", "VW", "pw", 1, 10000000, nan, ""));
    EXPECT_FALSE(client.Depositin("pw", "w", 1, 10000000, inf));
    // The node answers with success by default, so the failures above must come from the client
    // itself; the empty record confirms that neither call reached the node.
    EXPECT_TRUE(node.requests().empty());
}

// Empty text gives no pieces; any other text gives one piece more than it has commas. "a,b," has
// two commas and so three pieces, the last one empty, and a single blank is a piece of its own.
TEST(RequestsTest, SplitListKeepsEveryPieceUntrimmed) {
    using requests::SplitList;
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},        {"a", {"a"}},          {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b", ""}},
        {",", {"", ""}}, {"a, b", {"a", " b"}}, {" ", {" "}},
    };
    for (const auto& [text, pieces] : cases) {
        // The quotes in the failure message make blanks and an empty text visible.
        EXPECT_EQ(SplitList(text), pieces) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace stakeboard::rpc
