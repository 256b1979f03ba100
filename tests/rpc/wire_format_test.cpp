/*
 * Follows one RPC call through its text stages with no network: the request body is written, an
 * HTTP outcome is turned into a result or an error text, and the result's JSON is decoded into
 * typed records. The outcomes are built by hand, so failures that are hard to provoke over a
 * socket take one assignment here. The tests share no state and can run in any order. Many
 * expected texts are compared in full, so rewording a message in the code under test breaks them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rpc/decode.h"
#include "rpc/wire_format.h"

namespace stakeboard::rpc {
namespace {

using nlohmann::json;

// Plain notation holds from 0.000001 up to, but not including, 1e21; outside that range an
// exponent is used, with an explicit plus sign when it is positive. So 1e20 is written out as 21
// digits and 1e21 becomes "1e+21".
TEST(WireFormatTest, NumbersAreShortestAndPlainInTheUsualRange) {
    struct Case {
        double value;
        const char* text;
    };
    // Shortest means the fewest digits that still read back as the same double. 28999999.999999996
    // is the double just below 29000000, so dropping even its last digit would change the value
    // sent.
    const Case cases[] = {
        {10000000.0, "10000000"},
        {28999999.999999996, "28999999.999999996"},
        {110000000.00000001, "110000000.00000001"},
        {35, "35"},
        {0, "0"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-10, "1.5e-10"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {-2.5, "-2.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatJsonNumber(c.value), c.text);
    }
}

TEST(WireFormatTest, BodyIsCompactWithMembersInByteOrderAtEveryLevel) {
    const json request = {{"method", "x"},
                          {"params",
                           {{"gas", 10000000.0},
                            {"amount", 100000000.0},
                            {"address", "地址\"q\""},
                            {"page", 1},
                            {"Zed", json::array()},
                            {"netids", {"a", "", " b"}}}}};
    EXPECT_EQ(WriteRequestBody(request).value(),
              "{\"method\":\"x\",\"params\":{\"Zed\":[],\"address\":\"地址\\\"q\\\"\",\"amount\":100000000,"
              "\"gas\":10000000,\"netids\":[\"a\",\"\",\" b\"],\"page\":1}}");
}

// JSON has no notation for these values, and nlohmann's own dump writes null for them, so the
// writer has to check each number itself and fail with a text the user can read.
TEST(WireFormatTest, NotANumberAndInfinityAreRefusedBeforeSending) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        Result<std::string> body = WriteRequestBody({{"method", "sendtoaddress"}, {"params", {{"amount", bad}}}});
        ASSERT_FALSE(body);
        EXPECT_EQ(body.error().message, "金额或手续费不是有效的数字");
    }
}

// Builds the outcome of an exchange that got as far as a status; the other kinds carry `error`
// instead and are filled in by the tests themselves.
HttpOutcome statusOutcome(long status, std::string line, std::string body) {
    HttpOutcome outcome;
    outcome.kind = HttpOutcome::Kind::Status;
    outcome.status = status;
    outcome.statusLine = std::move(line);
    outcome.body = std::move(body);
    return outcome;
}

TEST(WireFormatTest, OutcomesBecomeTheTextsTheCallerSees) {
    HttpOutcome refused;
    refused.kind = HttpOutcome::Kind::NoStatus;
    refused.error = std::string("Failed to connect to 127.0.0.1 port 1: Connection refused");
    EXPECT_EQ(InterpretOutcome(refused).error().message,
              "Failed to connect to 127.0.0.1 port 1: Connection refusedOffline");

    // "Offline" is appended, without a separator, only when no status came back. A bad URL and a
    // body that failed midway keep their error text unchanged.
    HttpOutcome badUrl;
    badUrl.kind = HttpOutcome::Kind::BadRequest;
    badUrl.error = std::string("URL using bad/illegal format or missing URL");
    EXPECT_EQ(InterpretOutcome(badUrl).error().message, "URL using bad/illegal format or missing URL");

    HttpOutcome slowBody;
    slowBody.kind = HttpOutcome::Kind::BodyFailed;
    slowBody.error = std::string("Operation timed out");
    EXPECT_EQ(InterpretOutcome(slowBody).error().message, "Operation timed out");

    // The body alone would count as success, so this shows that the HTTP status is judged before
    // the envelope is.
    EXPECT_EQ(InterpretOutcome(statusOutcome(401, "401 Unauthorized", "{\"code\":2000}")).error().message,
              "401 Unauthorized");
    // A failure may carry an empty text, so a caller has to test the Result itself and not whether
    // the message is empty.
    EXPECT_EQ(InterpretOutcome(statusOutcome(200, "200 OK", "{\"code\":1001}")).error().message, "");
    EXPECT_EQ(
        InterpretOutcome(statusOutcome(200, "200 OK", "{\"code\":1001,\"message\":\"余额不足\"}")).error().message,
        "余额不足");
    EXPECT_EQ(InterpretOutcome(statusOutcome(200, "200 OK", "null")).error().message, "");  // code reads as 0

    Result<PostResult> ok = InterpretOutcome(statusOutcome(200, "200 OK", "{\"code\":2000}"));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->Result.is_null());

    // Only the first value counts.
    Result<PostResult> first =
        InterpretOutcome(statusOutcome(200, "200 OK", "{\"code\":2000,\"result\":1}{\"code\":5}garbage"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Result, json(1));

    Result<PostResult> upper =
        InterpretOutcome(statusOutcome(200, "200 OK", "{\"CODE\":2000,\"Result\":[1],\"JSONRPC\":\"2.0\"}"));
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->Jsonrpc, "2.0");
    EXPECT_EQ(upper->Result, json::array({1}));
}

// A wrongly typed member spoils the envelope even when the code is 2000, as in the last body. The
// reader's wording is left open; it just may not be empty, unlike that of a readable envelope
// without a message.
TEST(WireFormatTest, UnreadableEnvelopesFailWithTheReadersText) {
    for (const char* body :
         {"", "not json", "{\"code\":\"2000\"}", "{\"code\":2000.5}", "[1,2]", "{\"code\":2000,\"message\":7}"}) {
        Result<PostResult> reply = InterpretOutcome(statusOutcome(200, "200 OK", body));
        ASSERT_FALSE(reply) << body;
        EXPECT_FALSE(reply.error().message.empty()) << body;
    }
}

TEST(DecodeTest, FieldsMatchWithoutRegardToCaseAndKeepExactUnsignedValues) {
    const json accounts = json::parse(R"([
        {"index": 2, "name": "a", "addrcoin": "VX1", "value": 150000000, "VALUEFROZEN": 1, "valueLockup": 2,
         "type": 1, "mainaddrcoin": "VM", "unknown": {"x": [1]}},
        null,
        {"AddrCoin": "VX2", "Value": 18446744073709551615}
    ])");
    Result<std::vector<RespListAccounts>> list = DecodeListAccounts(accounts);
    ASSERT_TRUE(list) << list.error().message;
    ASSERT_EQ(list->size(), 2u);  // the null entry is dropped
    const RespListAccounts& a = (*list)[0];
    EXPECT_EQ(a.Index, 2);
    EXPECT_EQ(a.Name, "a");
    EXPECT_EQ(a.AddrCoin, "VX1");
    EXPECT_EQ(a.Value, 150000000u);
    EXPECT_EQ(a.ValueFrozen, 1u);
    EXPECT_EQ(a.ValueLockup, 2u);
    EXPECT_EQ(a.Type, 1);
    EXPECT_EQ(a.MainAddrCoin, "VM");
    // 2^64 - 1 has no exact double: a detour through one would round it up to
    // 18446744073709551616, which no longer fits the field.
    EXPECT_EQ((*list)[1].Value, std::numeric_limits<uint64_t>::max());

    // 10000000000 needs more than 32 bits, and a null member reads as zero instead of failing.
    Result<RespGetInfo> info = DecodeGetInfo(json::parse(
        R"({"HighestBlock": 18446744073709551615, "currentblock": 7, "BlockTime": 10000000000, "Balance": null})"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->HighestBlock, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(info->CurrentBlock, 7u);
    EXPECT_EQ(info->BlockTime, 10000000000u);
    EXPECT_EQ(info->Balance, 0u);
}

TEST(DecodeTest, WrongShapesFailTheWholeConversion) {
    // 18446744073709551616 is one past the unsigned maximum. nlohmann parses an integer that large
    // as a floating-point number, so it has to be refused as 1.5 is, not rounded or wrapped.
    const char* badInfos[] = {
        R"({"HighestBlock": -1})",
        R"({"HighestBlock": 1.5})",
        R"({"HighestBlock": 18446744073709551616})",
        R"({"HighestBlock": "12"})",
        R"({"HighestBlock": true})",
        R"([1])",
        R"("text")",
    };
    for (const char* text : badInfos) {
        Result<RespGetInfo> info = DecodeGetInfo(json::parse(text));
        ASSERT_FALSE(info) << text;
        EXPECT_NE(info.error().message.find("回复格式错误"), std::string::npos) << info.error().message;
    }
    EXPECT_FALSE(DecodeListAccounts(json::parse(R"({"AddrCoin": "x"})")));                // object for a list
    EXPECT_FALSE(DecodeListAccounts(json::parse(R"([{"Type": 9223372036854775808}])")));  // signed overflow
    EXPECT_FALSE(DecodeListAccounts(json::parse(R"([{"Name": 5}])")));
    EXPECT_FALSE(DecodeListAccounts(json::parse(R"([5])")));
    EXPECT_FALSE(DecodeNameinfo(json::parse(R"({"NetIds": [1]})")));
    EXPECT_FALSE(DecodeNameinfo(json::parse(R"({"NetIds": "a,b"})")));
    // The fault sits in a record inside a list inside the reply, and still fails the outermost
    // call.
    EXPECT_FALSE(DecodeSendToAddress(json::parse(R"({"g": 1, "vot": [{"value": -3}]})")));

    Result<std::map<std::string, std::string>> key = DecodeTextMap(json::parse(R"({"puk": 5})"));
    ASSERT_FALSE(key);
    EXPECT_NE(key.error().message.find("puk"), std::string::npos) << key.error().message;
    // An empty array is not an empty map, although null is accepted as one.
    EXPECT_FALSE(DecodeValueMap(json::parse("[]")));
}

TEST(DecodeTest, ShapeErrorsNameContainersAndCutTextsAtACharacter) {
    // A container is named, not written out (it may be megabytes long).
    std::string big = "[";
    for (int i = 0; i < 200000; ++i) {
        big += "1,";
    }
    big += "1]";
    Result<RespGetInfo> info = DecodeGetInfo(json::parse(R"({"HighestBlock": )" + big + "}"));
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().message,
              "回复格式错误：\"HighestBlock\" 应为0 到 18446744073709551615 之间的整数，收到数组");
    // A long text is cut after 40 characters, never inside one.
    std::string name;
    // Sixty characters of three bytes each, well past the limit whether characters or bytes are
    // counted.
    for (int i = 0; i < 30; ++i) {
        name += "名字";
    }
    Result<std::vector<RespListAccounts>> accounts =
        DecodeListAccounts(json::parse(R"([{"Index": ")" + name + R"("}])"));
    ASSERT_FALSE(accounts);
    // The limit counts characters and includes the opening quote: 1 + 19 × 2 + 1 = 40, which is
    // 118 bytes. A cut at 40 bytes would be far shorter.
    std::string shown = "\"";
    for (int i = 0; i < 19; ++i) {
        shown += "名字";
    }
    shown += "名...";  // the opening quote and 39 characters
    EXPECT_EQ(accounts.error().message, "回复格式错误：\"Index\" 应为整数，收到文本 " + shown);
}

TEST(ReplyTest, NestingDeeperThanARealReplyIsRefusedBeforeParsing) {
    // `depth` counts only the arrays; the object around them adds one more level.
    const auto nested = [](size_t depth) {
        return R"({"code":2000,"result":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    // The envelope is one level: a result 63 deep stands at the limit.
    EXPECT_TRUE(ReadPostResult(nested(MaxReplyDepth - 1)));
    const std::string refused = "回复嵌套超过 64 层，已拒绝";
    EXPECT_EQ(ReadPostResult(nested(MaxReplyDepth)).error().message, refused);
    // A few hundred thousand levels in a few hundred KB: refused, not a stack overflow.
    EXPECT_EQ(ReadPostResult(nested(300000)).error().message, refused);
    // The reader skips a UTF-8 byte order mark before the value; so does the depth check.
    EXPECT_EQ(ReadPostResult("\xEF\xBB\xBF" + nested(300000)).error().message, refused);
    // Brackets inside texts do not count; what follows the first value is not looked at.
    EXPECT_TRUE(ReadPostResult(R"({"code":2000,"result":"[[[[\"[[[["})" + std::string(100, '[')));
    EXPECT_TRUE(ReadPostResult(R"({"code":2000,"message":")" + std::string(1000, '{') + R"("})"));
    // A bare text opens no level, so the depth check must stop at its closing quote. Waiting for a
    // closing bracket would make it count the hundred brackets behind.
    const Result<json> text = ReadFirstValue(R"("[{" )" + std::string(100, '['));
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, "[{");
}

// Lists and maps come back empty and plain records with zero or empty fields. Community and light
// info are optional instead, so a caller can tell "no record" from a record full of zeros.
TEST(DecodeTest, NullResultsGiveTheEmptyForms) {
    const json null;
    EXPECT_EQ(DecodeGetInfo(null)->HighestBlock, 0u);
    EXPECT_TRUE(DecodeListAccounts(null)->empty());
    EXPECT_TRUE(DecodeWitnessList(null)->empty());
    EXPECT_TRUE(DecodeCommunityAddrList(null)->empty());
    EXPECT_TRUE(DecodeNameList(null)->empty());
    EXPECT_TRUE(DecodeNameList(json::parse("[null]"))->empty());
    EXPECT_TRUE(DecodeTextMap(null)->empty());
    EXPECT_TRUE(DecodeValueMap(null)->empty());
    const Result<Nameinfo> name = DecodeNameinfo(null);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->Name, "");
    EXPECT_TRUE(name->NetIds.empty());
    // Two layers are checked: the conversion succeeded, yet it holds no record. Testing only the
    // outer Result before reading fields would dereference an empty optional.
    const auto community = DecodeCommunityInfo(null);
    ASSERT_TRUE(community);
    EXPECT_FALSE(community->has_value());
    const auto light = DecodeLightInfo(null);
    ASSERT_TRUE(light);
    EXPECT_FALSE(light->has_value());
    // These reply keys contain an underscore that the C++ members lack, and case is still ignored.
    const auto present = DecodeCommunityInfo(json::parse(R"({"WITNESS_ADDR": "W", "reward_ratio": 0.35})"));
    ASSERT_TRUE(present && present->has_value());
    EXPECT_EQ((*present)->WitnessAddr, "W");
    EXPECT_EQ((*present)->RewardRatio, 0.35);
}

}  // namespace
}  // namespace stakeboard::rpc
