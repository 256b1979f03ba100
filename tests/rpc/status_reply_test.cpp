/*
 * Feeds good, odd and broken JSON bodies to the direct status readers and to the two-step tree
 * decoding, turns each answer into one line of text with show, and compares the lines.
 * Hand-written tables, cut and damaged replies and generated spellings supply the bodies, which ok
 * wraps as completed HTTP 200 replies. Agreement of the two paths is the rule, except past the
 * length limit, where they refuse with different texts. Literal expected texts in a few tests
 * catch a mistake that both paths share. The tests share constants and builders but no changing
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "rpc/decode.h"
#include "rpc/status_reply_reader.h"
#include "rpc/wire_format.h"

// The two status replies are read straight into their records (InterpretGetInfo, InterpretListAccounts);
// every reply here must give what the tree path gives (InterpretOutcome, then DecodeGetInfo or
// DecodeListAccounts): the same record, or the same error text and flag.
namespace stakeboard::rpc {
namespace {

// Wraps a body as a finished 200 reply, so that what a test sees is decided by the body and not by
// a transport or status failure.
HttpOutcome ok(std::string body) {
    return HttpOutcome{HttpOutcome::Kind::Status, true, std::string(""), 200, "200 OK", std::move(body)};
}

// Prints the fields in a fixed order, so two records give equal text exactly when the printed
// fields agree. A field added to the record goes unchecked by the comparisons until it is printed
// here too.
std::string show(const RespGetInfo& i) {
    return fmt::format("{} {} {} {} {} {} {} {} {} {} {} {} {} {} {}", i.Balance, i.BalanceFrozen, i.BalanceLockup,
                       i.Group, i.StartingBlock, i.StartBlockTime, i.HighestBlock, i.CurrentBlock, i.PulledStates,
                       i.SnapshotHeight, i.LightNode, i.CommunityNode, i.WitnessNode, i.NameDepositMin, i.BlockTime);
}

// The entry count comes first, so an empty list still shows as "0 entries" and a skipped or extra
// entry is seen at once. Strings are printed raw, which makes replaced bytes in a name part of the
// comparison.
std::string show(const std::vector<RespListAccounts>& list) {
    std::string text = fmt::format("{} entries", list.size());
    for (const RespListAccounts& a : list) {
        text += fmt::format(" [{}|{}|{}|{}|{}|{}|{}|{}]", a.Index, a.Name, a.AddrCoin, a.Value, a.ValueFrozen,
                            a.ValueLockup, a.Type, a.MainAddrCoin);
    }
    return text;
}

// Both overloads above have to be declared before this template. They sit in an unnamed namespace,
// which argument-dependent lookup does not search, so the inner show call finds them by ordinary
// lookup from here.
template <typename T>
std::string show(const Result<T>& result) {
    // The table test sorts answers into successes and failures by the leading "ok", so that prefix
    // must stay distinct from "error". The flag is printed beside the message, so two errors with
    // the same text but different flags do not compare equal.
    return result
               ? "ok " + show(*result)
               : fmt::format("error{} {}", result.error().outcomeUnknown ? " (unknown)" : "", result.error().message);
}

// The reference answer for "getinfo": an error from the envelope is passed on untouched and
// DecodeGetInfo is then not run. The error is wrapped explicitly in Result<RespGetInfo> because
// both arms of the conditional need a common type.
std::string treeGetInfo(const HttpOutcome& outcome) {
    Result<PostResult> reply = InterpretOutcome(outcome);
    return show(reply ? DecodeGetInfo(reply->Result) : Result<RespGetInfo>(std::unexpected(reply.error())));
}

// The same two steps for the list. An envelope error ends here too, before any entry is decoded.
std::string treeListAccounts(const HttpOutcome& outcome) {
    Result<PostResult> reply = InterpretOutcome(outcome);
    return show(reply ? DecodeListAccounts(reply->Result)
                      : Result<std::vector<RespListAccounts>>(std::unexpected(reply.error())));
}

// One complete entry used throughout the tests. Its Value does not fit in 32 bits, and the name
// takes several bytes per character, so cuts and replaced bytes in the damage test also land
// inside a character. KnownRecordsAndTexts checks some of these values literally, so change the
// two together.
const std::string Account =
    R"({"Index":1,"Name":"主账户","AddrCoin":"VRNaddr1","Value":4655904248860,"ValueFrozen":7,"ValueLockup":0,)"
    R"("Type":1,"MainAddrCoin":"VRNmain"})";

// Bodies for both methods: each is read as a "getinfo" reply and as a "listaccounts" reply.
std::vector<std::string> bodies() {
    // Long enough that any shortening of a quoted value in an error text has to come out the same
    // on both paths.
    const std::string big(70, 'x');
    // Most entries suit one method and are the wrong kind for the other, so a single body often
    // tests a success and a failure. For duplicates, byte order puts capitals before small
    // letters: BALANCE, then Balance, then balance. In the depth entries the envelope object adds
    // one level, so 62 and 63 nested arrays reach depths of 63 and 64.
    std::vector<std::string> list = {
        // valid
        R"({"jsonrpc":"2.0","code":2000,"result":{"balance":5,"BalanceFrozen":1,"CurrentBlock":100,)"
        R"("HighestBlock":18446744073709551615,"BlockTime":1000000000,"SnapshotHeight":0}})",
        R"({"jsonrpc":"2.0","code":2000,"result":[)" + Account + "," + Account + "]}",
        R"({"code":2000,"result":[null,)" + Account + ",null]}",
        R"({"CODE":2000,"ReSuLt":{"BALANCE":3},"JsonRpc":"2.0"})",
        R"({"CODE":2000,"ReSuLt":[{"name":"a","ADDRCOIN":"b","index":-4,"type":-9223372036854775808}]})",
        // each wrong kind, in a record and in the envelope
        R"({"code":2000,"result":{"balance":"5"}})",
        R"({"code":2000,"result":{"balance":1.5}})",
        R"({"code":2000,"result":{"balance":-1}})",
        R"({"code":2000,"result":{"balance":true}})",
        R"({"code":2000,"result":{"balance":[1]}})",
        R"({"code":2000,"result":{"balance":{"a":1}}})",
        R"({"code":2000,"result":{"balance":-0,"Group":0.0}})",
        R"({"code":2000,"result":{"balance":")" + big + R"("}})",
        R"({"code":2000,"result":[{"Name":5}]})",
        R"({"code":2000,"result":[{"Name":"\")" + big + R"("}]})",
        R"({"code":2000,"result":[{"Index":"0"}]})",
        R"({"code":2000,"result":[{"Index":1.0}]})",
        R"({"code":2000,"result":[{"Type":9223372036854775807,"Index":9223372036854775808}]})",
        R"({"code":2000,"result":[{"Value":-1}]})",
        R"({"code":2000,"result":[{"AddrCoin":["a"]}]})",
        R"({"code":2000,"result":[{"MainAddrCoin":{}}]})",
        R"({"code":"2000","result":{}})",
        R"({"code":2000.0,"result":{}})",
        R"({"code":9223372036854775808,"result":{}})",
        R"({"code":2000,"jsonrpc":2,"result":{}})",
        R"({"code":1001,"message":5})",
        R"({"code":1001,"message":["x"]})",
        // code and message
        R"({"code":1001,"message":"余额不足","result":{"balance":"x"}})",
        R"({"code":1001})",
        R"({"message":"no code"})",
        R"({"result":{"balance":"x"},"code":"bad"})",
        R"({"code":null,"message":null})",
        // missing, null and extra members
        R"({"code":2000})",
        R"({"code":2000,"result":null})",
        R"({"code":2000,"result":{}})",
        R"({"code":2000,"result":[]})",
        R"({"code":2000,"result":{"balance":null,"Name":null,"Unknown":"x","Value":{"deep":[1]}}})",
        R"({"code":2000,"result":[{"Name":null,"Extra":[1,2,{"a":"b"}]}]})",
        // the result of the wrong kind
        R"({"code":2000,"result":5})",
        R"({"code":2000,"result":"text"})",
        R"({"code":2000,"result":false})",
        R"({"code":2000,"result":[5]})",
        R"({"code":2000,"result":[[1]]})",
        R"({"code":2000,"result":[{},"x"]})",
        R"({"code":2000,"result":[{"Name":5},{"Index":"x"}]})",
        R"({"code":2000,"result":[{"Index":"x"},7]})",
        // the reply of the wrong kind
        "null",
        "[]",
        "[{\"code\":2000}]",
        "5",
        "\"reply\"",
        "true",
        "1.25",
        // duplicate keys, exact and in other case: the last exact one counts; keys are read in byte order
        R"({"code":2000,"result":{"balance":1,"balance":2}})",
        R"({"code":2000,"result":{"balance":"x","balance":2}})",
        R"({"code":2000,"result":{"balance":2,"balance":"x"}})",
        R"({"code":2000,"result":{"balance":2,"balance":null}})",
        R"({"code":2000,"result":{"balance":1,"Balance":2,"BALANCE":3}})",
        R"({"code":2000,"result":{"balance":1,"Balance":"bad","BALANCE":3}})",
        R"({"code":2000,"result":{"balance":"x","CurrentBlock":"y"}})",
        R"({"code":2000,"result":[{"Name":"a","name":"b","NAME":null}]})",
        R"({"code":2000,"result":[{"Value":"x","Type":"y"}]})",
        R"({"code":1001,"code":2000,"result":{"balance":4}})",
        R"({"code":2000,"Code":1001,"message":"a","MESSAGE":"b"})",
        R"({"code":2000,"result":5,"result":{"balance":7}})",
        R"({"code":2000,"result":{"balance":7},"result":5})",
        R"({"code":2000,"Result":{"balance":7},"result":null})",
        R"({"code":2000,"result":{"balance":7},"RESULT":"x"})",
        R"({"code":2000,"result":[)" + Account + R"(],"Result":[{"Name":1}]})",
        R"({"code":2000,"RESULT":[{"Name":1}],"result":[)" + Account + "]}",
        // nested junk around and inside
        R"({"junk":{"a":[1,{"b":[[[]]],"result":{"balance":"x"}}]},"code":2000,"result":{"balance":1,)"
        R"("extra":{"deep":[1,2,{"x":null,"balance":"no"}]}},"tail":[{"code":5}]})",
        R"({"code":2000,"result":[{"Name":"a","junk":[[{"Name":5}]]},{"AddrCoin":"b"}],"x":{"result":1}})",
        // surrogates and bytes that are not UTF-8
        R"({"code":2000,"result":[{"Name":"\ud800","AddrCoin":"a\udc00b","MainAddrCoin":"\ud83d\ude00"}]})",
        R"({"code":2000,"result":[{"Name":"\udc00\ud800","AddrCoin":"\ud800\u0041"}]})",
        R"({"code":2000,"result":{"balance":"\ud800"}})",
        "{\"code\":2000,\"result\":[{\"Name\":\"a\xff\",\"AddrCoin\":\"\xc3\x28\",\"MainAddrCoin\":\"\xc0\xaf\"}]}",
        "{\"code\":2000,\"result\":[{\"Name\":\"\xe2\x82\"}]}",
        "{\"code\":1001,\"message\":\"bad \xff byte \\ud800\"}",
        "{\"code\":2000,\"result\":{\"balance\":\"\xed\xa0\x80\"}}",
        "\xEF\xBB\xBF{\"code\":2000,\"result\":{\"balance\":1}}",
        // big numbers
        R"({"code":2000,"result":{"balance":18446744073709551616}})",
        R"({"code":2000,"result":{"balance":123456789012345678901234567890}})",
        R"({"code":2000,"result":{"balance":1e30,"Group":-1e-300}})",
        R"({"code":2000,"result":{"balance":1e400}})",
        R"({"code":2000,"junk":-1e400})",
        R"({"code":2000,"result":[{"Index":-9223372036854775809}]})",
        // truncated, trailing and broken text
        "",
        "   ",
        "{",
        R"({"code":2000,"result":{"bal)",
        R"({"code":2000,"result":[)" + Account + ",",
        R"({"code":2000,"result":[)" + Account,
        R"({"code":2000,"result":{"balance":1}}trailing garbage)",
        R"({"code":2000,"result":{"balance":1}}{"code":5})",
        R"({"code":2000,"result":{"balance":tru}})",
        R"({"code":2000,"result":{"balance":01}})",
        R"({"code":2000,"result":{"balance":1,}})",
        R"({"code":2000 "result":1})",
        "{\"code\":2000,\"result\":[{\"Name\":\"a\tb\"}]}",
        "{\"code\":2000,\"result\":[{\"Name\":\"a\\qb\"}]}",
        // depth and size limits
        R"({"code":2000,"junk":)" + std::string(62, '[') + std::string(62, ']') + R"(,"result":{"balance":1}})",
        R"({"code":2000,"junk":)" + std::string(63, '[') + std::string(63, ']') + R"(,"result":{"balance":1}})",
        R"({"code":2000,"junk":)" + std::string(300000, '['),
    };
    // Two lists that differ by a single entry, 10000 and 10001, so a limit between them must be
    // applied alike. The first entry is null, which list reading skips, and the next is a number
    // where a record belongs, so the shorter list also meets a wrong kind.
    for (const int entries : {10000, 10001}) {
        std::string many = R"({"code":2000,"result":[)";
        for (int i = 0; i < entries; ++i) {
            many += i == 0 ? "null" : ",1";
        }
        list.push_back(many + "]}");
    }
    std::string many;
    many = R"({"code":2000,"result":[)";
    // A hundred full accounts in one array, with a comma before each one but the first to keep the
    // JSON valid.
    for (int i = 0; i < 100; ++i) {
        many += (i == 0 ? "" : ",") + Account;
    }
    list.push_back(many + "]}");
    // Puts 1,048,576 characters of an unknown member ahead of the result, so a reader has to pass
    // over a long value and still find the balance of 9.
    list.push_back(R"({"code":2000,"junk":")" + std::string(1 << 20, 'z') + R"(","result":{"balance":9}})");
    return list;
}

TEST(StatusReplyTest, ReadsEveryReplyAsTheTreePathDoes) {
    size_t succeeded = 0;
    size_t failed = 0;
    // Each body goes through both methods and so adds two to the counters. EXPECT rather than
    // ASSERT lets the loop go on, and one run reports every body that differs.
    for (const std::string& body : bodies()) {
        const HttpOutcome outcome = ok(body);
        const std::string info = show(InterpretGetInfo(outcome));
        // The body is cut to 200 bytes in the message because some entries run to hundreds of
        // thousands of bytes. substr accepts a shorter body, even an empty one.
        EXPECT_EQ(info, treeGetInfo(outcome)) << "getinfo: " << body.substr(0, 200);
        const std::string accounts = show(InterpretListAccounts(outcome));
        EXPECT_EQ(accounts, treeListAccounts(outcome)) << "listaccounts: " << body.substr(0, 200);
        (info.starts_with("ok") ? succeeded : failed) += 1;
        (accounts.starts_with("ok") ? succeeded : failed) += 1;
    }
    // The table reaches both ways out.
    EXPECT_GT(succeeded, 20u);
    // Guards the table itself: if nearly every body ended the same way, the comparisons would
    // still pass while testing little.
    EXPECT_GT(failed, 100u);
}

// The two readers behind InterpretGetInfo and InterpretListAccounts, each on its own: the SAX reader gives the
// tree path's answer to every reply; simdjson's On-Demand reader, where it answers, gives the same, and it
// answers every plain reply (else the fast path would never run and no comparison above would notice).
TEST(StatusReplyTest, EachReaderAloneReadsAsTheTreePathDoes) {
    size_t answered = 0;
    size_t left = 0;
    for (const std::string& body : bodies()) {
        const HttpOutcome outcome = ok(body);
        // Past this length the status path refuses with a text of its own that the tree path does
        // not give, so equality is asked for only up to the limit.
        if (body.size() <= MaxStatusReplyBytes) {
            EXPECT_EQ(show(ReadGetInfoReplySax(body)), treeGetInfo(outcome)) << body.substr(0, 200);
            EXPECT_EQ(show(ReadListAccountsReplySax(body)), treeListAccounts(outcome)) << body.substr(0, 200);
        }
        // There are two layers here. The outer value says whether the reader answered at all, and
        // the Result inside is a record or an error. An empty outer value is not a failure, but an
        // error that the reader does report must match the tree path's text.
        if (const auto info = ReadGetInfoOnDemand(body)) {
            EXPECT_EQ(show(*info), treeGetInfo(outcome)) << "getinfo: " << body.substr(0, 200);
            ++answered;
        } else {
            ++left;
        }
        if (const auto accounts = ReadListAccountsOnDemand(body)) {
            EXPECT_EQ(show(*accounts), treeListAccounts(outcome)) << "listaccounts: " << body.substr(0, 200);
            ++answered;
        } else {
            ++left;
        }
    }
    EXPECT_GT(answered, 20u);
    // Shows that the table also holds replies the On-Demand reader leaves alone, so both branches
    // above are taken.
    EXPECT_GT(left, 50u);
    struct Plain {
        std::string body;
        // Chooses the reader for the body: true for the account list, false for "getinfo".
        bool list;
    };
    std::string page = R"({"jsonrpc":"2.0","code":2000,"result":[)";
    for (int i = 0; i < 100; ++i) {
        page += (i == 0 ? "" : ",") + Account;
    }
    page += "]}";
    // The spelling cases, worked out: balance 1, BALANCE 3, Balance 2 gives 1, since balance is
    // last in byte order, and group 4 then 5 gives 5, the later of equal keys. With CODE 1001,
    // code 2000 and Code 5 the code is 2000. Name "a", name "b", NAME null gives "b", and Value 1,
    // value 2, VALUE 3 gives 2.
    const Plain plain[] = {
        {page, true},
        {R"({"jsonrpc":"2.0","code":2000,"result":[null,)" + Account + R"(],"id":[1,{"a":null}]})", true},
        {R"({"CODE":2000,"ReSuLt":[{"name":"a","ADDRCOIN":"b","index":-4}]})", true},
        {R"({"jsonrpc":"2.0","code":2000,"result":{"balance":5,"HighestBlock":18446744073709551615,"x":1.5e3}})",
         false},
        {R"({"code":2000,"result":null})", false},
        // spellings and twins: the greatest key in byte order, the later of exact twins, nulls aside
        {R"({"code":2000,"result":{"balance":1,"BALANCE":3,"Balance":2,"group":4,"group":5}})", false},
        {R"({"CODE":1001,"code":2000,"Code":5,"result":{"Balance":null,"balance":7}})", false},
        {R"({"code":2000,"result":[{"Name":"a","name":"b","NAME":null,"Value":1,"value":2,"VALUE":3}]})", true},
        {" {\"code\":1001,\"message\":\"余额不足\"}\r\n", false},
        {R"({"code":1001,"message":"余额不足","result":[]})", true},
    };
    for (const Plain& reply : plain) {
        const HttpOutcome outcome = ok(reply.body);
        if (reply.list) {
            const auto read = ReadListAccountsOnDemand(reply.body);
            // ASSERT is needed here: the next line dereferences read, which is undefined when the
            // reader gave no answer.
            ASSERT_TRUE(read.has_value()) << reply.body.substr(0, 200);
            EXPECT_EQ(show(*read), treeListAccounts(outcome));
        } else {
            const auto read = ReadGetInfoOnDemand(reply.body);
            ASSERT_TRUE(read.has_value()) << reply.body;
            EXPECT_EQ(show(*read), treeGetInfo(outcome));
        }
    }
}

// Every prefix of a full reply, and every byte of it replaced by characters that change its meaning.
TEST(StatusReplyTest, ReadsCutAndDamagedRepliesAsTheTreePathDoes) {
    // Holds a null entry, a lone surrogate escape and a "result2" key that merely begins like
    // "result", so that damage falls on each of these as well.
    const std::string full = R"({"jsonrpc":"2.0","code":2000,"result":[)" + Account +
                             R"(,null,{"Name":"\ud800x","Value":12}],"message":"","result2":{"a":[1]}})";
    const std::string info = R"({"code":2000,"result":{"balance":5,"Group":-1,"x":[{"y":"\u00e9"}]}})";
    for (const std::string& body : {full, info}) {
        // The bound is inclusive: cut 0 tests the empty body and the last cut the undamaged one.
        for (size_t cut = 0; cut <= body.size(); ++cut) {
            const HttpOutcome outcome = ok(body.substr(0, cut));
            ASSERT_EQ(show(InterpretListAccounts(outcome)), treeListAccounts(outcome)) << outcome.body;
            ASSERT_EQ(show(InterpretGetInfo(outcome)), treeGetInfo(outcome)) << outcome.body;
        }
        for (size_t at = 0; at < body.size(); ++at) {
            for (const char replacement : {'"', '{', ']', ',', ':', '-', '1', 'n', '\\', '\xff'}) {
                std::string damaged = body;
                damaged[at] = replacement;
                const HttpOutcome outcome = ok(damaged);
                // ASSERT stops at the first difference; a single fault could otherwise print
                // thousands of failures from these nested loops.
                ASSERT_EQ(show(InterpretListAccounts(outcome)), treeListAccounts(outcome)) << damaged;
                ASSERT_EQ(show(InterpretGetInfo(outcome)), treeGetInfo(outcome)) << damaged;
            }
        }
    }
}

TEST(StatusReplyTest, FailuresBeforeTheBodyAreTheTransportsAsBefore) {
    // The 401 entry carries a well-formed body with code 2000, so if one path alone read the body
    // without regard to the status, the two answers would differ.
    const HttpOutcome outcomes[] = {
        HttpOutcome{HttpOutcome::Kind::NoStatus, true, std::string("Connection refused"), 0, "", ""},
        HttpOutcome{HttpOutcome::Kind::NoStatus, false, std::string("Connection refused"), 0, "", ""},
        HttpOutcome{HttpOutcome::Kind::BadRequest, false, std::string("URL using bad/illegal format or missing URL"), 0,
                    "", ""},
        HttpOutcome{HttpOutcome::Kind::BodyFailed, true, std::string("Operation timed out"), 200, "200 OK", ""},
        HttpOutcome{HttpOutcome::Kind::Status, true, std::string(""), 401, "401 Unauthorized", R"({"code":2000})"},
    };
    for (const HttpOutcome& outcome : outcomes) {
        EXPECT_EQ(show(InterpretGetInfo(outcome)), treeGetInfo(outcome));
        EXPECT_EQ(show(InterpretListAccounts(outcome)), treeListAccounts(outcome));
    }
    // A literal check, since the loop compares the paths only with each other. It fixes the flag
    // and the exact text, in which "Offline" follows the transport's message without a space.
    EXPECT_EQ(show(InterpretGetInfo(outcomes[0])), "error (unknown) Connection refusedOffline");
}

// Every upper- and lower-case spelling of `key` (2 to the power of its letters).
std::vector<std::string> spellings(const std::string& key) {
    // Starts from one empty string, not from an empty list; with no prefix to extend, the result
    // would stay empty.
    std::vector<std::string> all{""};
    for (const char c : key) {
        std::vector<std::string> next;
        for (const std::string& start : all) {
            // The cast to unsigned char matters because tolower is undefined for a negative char
            // value.
            next.push_back(start + static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            if (std::isalpha(static_cast<unsigned char>(c))) {
                next.push_back(start + static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            }
        }
        all = std::move(next);
    }
    return all;
}

const std::vector<std::string> AccountKeys = {"Index",       "Name",        "AddrCoin", "Value",
                                              "ValueFrozen", "ValueLockup", "Type",     "MainAddrCoin"};

// One account carrying every spelling of every field (8,544 members), each with `value(key, n)` (a JSON
// text, n counting the spellings of that field), in the order spelled.
template <typename Value>
std::string spelledAccount(Value value) {
    // The opening brace makes the size 1, so the size test below leaves out the comma before the
    // first member and no other.
    std::string account = "{";
    for (const std::string& key : AccountKeys) {
        // Restarts for each field, so n is the position within that field's spellings: 0 is all
        // lower case and the highest n all upper case.
        int n = 0;
        for (const std::string& spelling : spellings(key)) {
            account += (account.size() > 1 ? ",\"" : "\"") + spelling + "\":" + value(key, n++);
        }
    }
    return account + "}";
}

// Puts n into the value, so the printed record tells which spelling was chosen: a Name of "Name0"
// came from "name", the first one spelled. The three text fields need quotes; the others are bare
// integers.
std::string plainValue(const std::string& key, int n) {
    const bool text = key == "Name" || key == "AddrCoin" || key == "MainAddrCoin";
    return text ? fmt::format("\"{}{}\"", key, n) : std::to_string(n);
}

// Records carrying thousands of spellings of their keys, duplicates and values that fail among them: the
// lookup by folded key must choose the member and the error the tree path chooses.
TEST(StatusReplyTest, ManySpellingsReadAsTheTreePathDoes) {
    const std::vector<std::string> accounts = {
        spelledAccount(plainValue),
        // every spelling twice: the second of each counts
        spelledAccount([](const std::string& key, int n) { return plainValue(key, n) + ",\"" + key + "\":null"; }),
        spelledAccount([](const std::string& key, int n) { return n % 2 == 0 ? plainValue(key, n) : "null"; }),
        // one spelling in the middle of a field's spellings fails
        spelledAccount([](const std::string& key, int n) {
            // ValueFrozen has 2048 spellings. Read as 11 bits with the first letter highest and 1
            // for a capital, 700 is 01010111100, which spells vAlUeFROZen. Good values lie on both
            // sides of it in byte order and must not hide the failure.
            return key == "ValueFrozen" && n == 700 ? "\"x\"" : plainValue(key, n);
        }),
        // failures in several fields: the one of the least key names the error
        spelledAccount([](const std::string& key, int n) { return n == 3 ? "true" : plainValue(key, n); }),
        spelledAccount(
            [](const std::string& key, int n) { return key == "Name" && n == 15 ? "5" : plainValue(key, n); }),
        // a container held under a field's spelling
        spelledAccount(
            [](const std::string& key, int n) { return key == "Type" && n == 1 ? "[1]" : plainValue(key, n); }),
    };
    for (const std::string& account : accounts) {
        // Each account is sent as a list entry followed by a normal one, and again as the bare
        // result object. The second form takes InterpretGetInfo through the thousands of members
        // and gives the list reader a result of the wrong kind.
        for (const std::string& body : {R"({"code":2000,"result":[)" + account + "," + Account + "]}",
                                        R"({"code":2000,"result":)" + account + "}"}) {
            const HttpOutcome outcome = ok(body);
            EXPECT_EQ(show(InterpretListAccounts(outcome)), treeListAccounts(outcome)) << body.substr(0, 300);
            EXPECT_EQ(show(InterpretGetInfo(outcome)), treeGetInfo(outcome)) << body.substr(0, 300);
        }
    }
    // the envelope's own members in every spelling, the last in byte order counting
    std::string envelope = "{";
    // The lower-case "code" is written first but is last in byte order, so its 2000 must win over
    // the fifteen later members that say 1001. A reader that went by position would report an
    // error instead.
    for (const std::string& spelling : spellings("code")) {
        envelope += "\"" + spelling + "\":" + (spelling == "code" ? "2000," : "1001,");
    }
    // Each message holds its own spelling, so if a 1001 were wrongly chosen, the error text would
    // also show which message was picked.
    for (const std::string& spelling : spellings("message")) {
        envelope += "\"" + spelling + "\":\"" + spelling + "\",";
    }
    const HttpOutcome outcome = ok(envelope + R"("result":[)" + Account + "]}");
    EXPECT_EQ(show(InterpretListAccounts(outcome)), treeListAccounts(outcome));
    EXPECT_EQ(show(InterpretGetInfo(outcome)), treeGetInfo(outcome));
}

// Accounts of all 8,544 spellings: 116 of them (16 MiB, nearly a million entries) and 12 (1.8 MB, 102,000
// entries). Refused before anything is parsed instead of being read member by member: the status path by its
// length first, either path by its entries in all.
TEST(StatusReplyTest, LongRepliesAndEntriesInAllAreBounded) {
    // The number n is ignored and every value is as short as its type allows, which fixes an
    // account at 148,161 bytes. Twelve come to about 1.78 million bytes, under 2 MiB, and 116 to
    // about 17.2 million, well over it.
    const std::string account = spelledAccount([](const std::string& key, int) {
        return key == "Name" || key == "AddrCoin" || key == "MainAddrCoin" ? std::string("\"x\"") : std::string("1");
    });
    const std::string entries = fmt::format("error 回复格式错误：各列表合计超过 {} 项，已拒绝", MaxReplyTotalEntries);
    const std::string length = "error 回复格式错误：状态回复超过 2 MiB，已拒绝";
    struct Case {
        int accounts;
        std::string status;  // what the status path gives
    };
    for (const Case& c : {Case{116, length}, Case{12, entries}}) {
        std::string body = R"({"code":2000,"result":[)";
        for (int i = 0; i < c.accounts; ++i) {
            body += (i == 0 ? "" : ",") + account;
        }
        body += "]}";
        // Checks the premise of the two cases: the larger body alone passes the length limit. If
        // the limit or the account size changes, this fails first and shows that the counts need
        // choosing again.
        EXPECT_EQ(body.size() > MaxStatusReplyBytes, c.accounts == 116) << body.size();
        EXPECT_EQ(show(InterpretListAccounts(ok(body))), c.status) << c.accounts;
        EXPECT_EQ(show(InterpretGetInfo(ok(body))), c.status) << c.accounts;
        // The tree path reports too many entries for both bodies, even the one the status path
        // refuses for its length. This is the one place where the two are meant to differ.
        EXPECT_EQ(treeListAccounts(ok(body)), entries) << c.accounts;
    }
}

// A few texts spelled out, so that the comparison above cannot pass with both paths wrong alike.
TEST(StatusReplyTest, KnownRecordsAndTexts) {
    Result<std::vector<RespListAccounts>> list =
        InterpretListAccounts(ok(R"({"code":2000,"result":[null,)" + Account + "]}"));
    ASSERT_TRUE(list);
    // The array has two elements, but the leading null yields no record, so the account is at
    // index 0.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].Name, "主账户");
    EXPECT_EQ((*list)[0].Value, 4655904248860u);
    EXPECT_EQ((*list)[0].MainAddrCoin, "VRNmain");
    EXPECT_EQ(InterpretGetInfo(ok(R"({"code":2000,"result":{"balance":1.5}})")).error().message,
              "回复格式错误：\"balance\" 应为0 到 18446744073709551615 之间的整数，收到小数 1.5");
    // The number is 2 to the power 63, one more than the largest signed 64-bit value.
    EXPECT_EQ(InterpretListAccounts(ok(R"({"code":2000,"result":[{"Type":9223372036854775808}]})")).error().message,
              "回复格式错误：\"Type\" 应为64 位有符号整数，收到整数 9223372036854775808");
    // In byte order BALANCE (3) is read first and Balance ("bad") next, and that failure stands
    // although balance (1) would have been the final value. The text names the field as "balance",
    // not by the spelling that failed.
    EXPECT_EQ(
        InterpretGetInfo(ok(R"({"code":2000,"result":{"balance":1,"Balance":"bad","BALANCE":3}})")).error().message,
        "回复格式错误：\"balance\" 应为0 到 18446744073709551615 之间的整数，收到文本 \"bad\"");
    EXPECT_EQ(InterpretGetInfo(ok(R"({"code":2000,"result":{"balance":1,"Balance":2,"BALANCE":3}})"))->Balance, 1u);
    EXPECT_EQ(InterpretListAccounts(ok(R"({"code":2000,"result":{}})")).error().message,
              "回复格式错误：\"result\" 应为数组，收到对象");
    // The code is judged before the result: with 1001 the reply's own message is the error, and
    // the result of the wrong kind is not reported.
    EXPECT_EQ(InterpretGetInfo(ok(R"({"code":1001,"message":"余额不足","result":5})")).error().message, "余额不足");
    // A surrogate escape without its partner does not fail the reply; it becomes the replacement
    // character.
    EXPECT_EQ(InterpretListAccounts(ok(R"({"code":2000,"result":[{"Name":"\ud800"}]})"))->at(0).Name, "\uFFFD");
}

}  // namespace
}  // namespace stakeboard::rpc
