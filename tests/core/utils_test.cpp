#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <string>

#include "core/log_line.h"
#include "core/utils/amount.h"
#include "core/utils/file.h"
#include "core/utils/json_depth.h"
#include "core/utils/stored_text.h"
#include "core/utils/text.h"
#include "core/utils/utf8.h"
#include "support/temp_dir.h"

namespace stakeboard::utils {
namespace {

TEST(AmountTest, CoinsToBaseUnitsIsTheCorrectlyRoundedProduct) {
    struct Case {
        double coins;
        double units;
    };
    // The results stay doubles and are not rounded to whole units: 0.29 lies slightly off its
    // decimal value, and its product is 28999999.999999996, not 29000000. Code that needs whole
    // units must read the text with ParseAmount instead.
    const Case cases[] = {
        {0.1, 10000000.0},    {0.29, 28999999.999999996},     {1.1, 110000000.00000001}, {0.00000001, 1.0}, {0, 0},
        {-2.5, -250000000.0}, {21000000, 2100000000000000.0},
    };
    for (const Case& c : cases) {
        // Exact equality on purpose: a product off by one in the last bit must fail.
        EXPECT_EQ(AmountMulCV(c.coins), c.units) << FormatFloat(c.coins);
    }
    EXPECT_EQ(AmountMulCV(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(AmountMulCV(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
}

TEST(AmountTest, BaseUnitsToCoins) {
    EXPECT_EQ(AmountDivCV(150000000), 1.5);
    EXPECT_EQ(AmountDivCV(0), 0.0);
    EXPECT_EQ(AmountDivCV(1), 1e-8);
    // The largest uint64_t has no exact double and rounds to 2^64, in the literal as well as in
    // the call. FormatUnits is the one that keeps all its digits.
    EXPECT_EQ(AmountDivCV(std::numeric_limits<uint64_t>::max()), 18446744073709551615.0 / 1e8);
}

// What the operator types, in base units or refused with the text the tip shows.
TEST(AmountTest, TypedAmountsAreReadExactlyIntoBaseUnits) {
    struct Case {
        const char* text;
        uint64_t units;       // when accepted
        const char* refusal;  // else: a part of the error text
    };
    // Decimals are judged by value, not by count: "1.000000000" has nine, but the ninth is zero
    // and it passes. The largest accepted amount is 2^64 - 1 units, and one unit more is out of
    // range. Zero stays zero under a huge exponent, and "-0" is not negative. "1e12" is a fine
    // double that is too many units, while "1e999999999999" is already too large for a double and
    // gets the other range message.
    const Case cases[] = {
        {"0.29", 29000000, nullptr},
        {"1.1", 110000000, nullptr},
        {"0.1", 10000000, nullptr},
        {"0.00000001", 1, nullptr},
        {"184467440737.09551615", 18446744073709551615ULL, nullptr},
        {"1e3", 100000000000, nullptr},
        {"1.50", 150000000, nullptr},
        {"+.5", 50000000, nullptr},
        {"5.", 500000000, nullptr},
        {"0", 0, nullptr},
        {"-0", 0, nullptr},
        {"0e999999999999999999999", 0, nullptr},
        {"1.000000000", 100000000, nullptr},
        {"12345678.12345678", 1234567812345678, nullptr},
        {"1E-8", 1, nullptr},
        {"0.000000001", 0, "金额最多 8 位小数"},
        {"1e-9", 0, "金额最多 8 位小数"},
        {"0.123456789", 0, "金额最多 8 位小数"},
        {"184467440737.09551616", 0, "金额超出了范围"},
        {"1e12", 0, "金额超出了范围"},
        {"99999999999999999999999", 0, "金额超出了范围"},
        {"1e999999999999", 0, "超出了数字的范围"},
        {"-1", 0, "金额不能是负数"},
        {"-0.5", 0, "金额不能是负数"},
        {" 1", 0, "不是有效的数字"},
        {"1,5", 0, "不是有效的数字"},
        {"", 0, "不是有效的数字"},
        {"0x10", 0, "不是有效的数字"},
        {"NaN", 0, "金额必须是有限的数字"},
        {"-Infinity", 0, "金额必须是有限的数字"},
    };
    for (const Case& c : cases) {
        const Result<uint64_t> units = ParseAmount(c.text, "金额");
        if (c.refusal == nullptr) {
            ASSERT_TRUE(units) << c.text << ": " << units.error().message;
            EXPECT_EQ(*units, c.units) << c.text;
        } else {
            ASSERT_FALSE(units) << c.text << " read as " << *units;
            // Only a part is compared because some refusals begin with the quoted input, which
            // differs from row to row.
            EXPECT_NE(units.error().message.find(c.refusal), std::string::npos)
                << c.text << ": " << units.error().message;
        }
    }
    EXPECT_EQ(ParseAmount("0.123456789", "燃料费").error().message, "燃料费最多 8 位小数");
}

TEST(AmountTest, BaseUnitsAreWrittenAsExactCoins) {
    struct Case {
        uint64_t units;
        const char* text;
    };
    const Case cases[] = {
        {150000000, "1.5"},     {1, "0.00000001"},  {0, "0"},
        {10000000, "0.1"},      {29000000, "0.29"}, {18446744073709551615ULL, "184467440737.09551615"},
        {100000000000, "1000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatUnits(c.units), c.text);
        // Reading back the expected text must give the same units, so FormatUnits and ParseAmount
        // cannot drift apart in scale or digits.
        EXPECT_EQ(ParseAmount(c.text, "金额").value(), c.units) << "round trip of " << c.text;
    }
}

TEST(FormatFloatTest, ShortestPlainDecimal) {
    struct Case {
        double value;
        const char* text;
    };
    // Shortest means the fewest digits that still read back as the same double: 0.1 + 0.2 needs
    // all 17, while 0.1 needs one. Large and tiny values are padded with zeros in place of an
    // exponent, and negative zero keeps its sign.
    const Case cases[] = {
        {1.5, "1.5"},
        {0.1, "0.1"},
        {100, "100"},
        {0, "0"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {-0.0, "-0"},
        {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"},
        {28999999.999999996, "28999999.999999996"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789.12345678, "123456789.12345678"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloat(c.value), c.text);
    }
}

TEST(FormatFloatTest, EveryFiniteDoubleReadsBackWithoutExponent) {
    // A fixed seed makes the sequence the same on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    // The ends of the range give the longest texts: the largest double has 309 digits before the
    // point, and the smallest subnormal has 323 zeros after it before its first digit. Random bits
    // would hardly ever hit them.
    std::vector<double> values = {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min()};
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value;
        // Random bits, not a random number in a range, spread the values over all exponents.
        // Copying the bytes is the defined way to view them as a double.
        std::memcpy(&value, &bits, sizeof value);
        // NaN would fail the equality below, and infinities are written as names, not as decimals.
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    for (double value : values) {
        const std::string text = FormatFloat(value);
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
}

TEST(TruncateTest, RightCutCountsCharactersNotBytes) {
    const std::string sixty(60, 'a');
    EXPECT_EQ(TruncateRightString(sixty, 60), sixty);
    std::string han61;
    for (int i = 0; i < 61; ++i) {
        han61 += "链";
    }
    const std::string cut = TruncateRightString(han61, 60);
    // The limit counts the characters kept, and the dots come on top of it. Each of these
    // characters takes three bytes in UTF-8, hence 60 * 3.
    EXPECT_EQ(cut, han61.substr(0, 60 * 3) + "...");  // 63 characters
    EXPECT_EQ(TruncateRightString("", 60), "");
    EXPECT_EQ(TruncateRightString("abc", 0), "...");
    EXPECT_EQ(TruncateRightString("ab链c", 3), "ab链...");
}

TEST(ControlCharTest, C0DelAndC1AreFoundAnywhereAndNothingElse) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        bool control;
    };
    const Case cases[] = {
        {"", false},
        {"plain name", false},
        {"节点一", false},
        {"\u00A0\u2028", false},        // blanks and breaks outside C0 and C1 are text
        {"\u202E\u2066\u200F", false},  // bidirectional controls are escaped when shown, not refused
        {"\xC2", false},                // a cut sequence is no character
        {"\x9B\x85", false},            // nor are stray bytes of C1's values: they are no UTF-8
        {"\U0001F600", false},
        {"~", false},  // 0x7E, just below DEL
        {"a\rb", true},
        {"a\nb", true},
        {"\tab", true},
        {"end\x7F", true},
        {"nul\0inside"s, true},
        {"\x1F", true},
        {"user\r\nX-Injected: 1", true},
        {"\u0080", true},  // C1, first to last
        {"name\u009B2J", true},
        {"\u0085", true},
        {"x\u009F", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasControlChar(c.text), c.control) << c.text.size() << " bytes: " << c.text;
    }
}

TEST(TruncateTest, CentreCutKeepsEightAndNineBytes) {
    const std::string address34 = "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2";
    ASSERT_EQ(address34.size(), 34u);
    // Here, unlike in the right cut, the limit includes the dots and counts bytes: 8 + 3 + 9 = 20.
    EXPECT_EQ(TruncateCentreString(address34, 20), "1BvBMSEY...g7xJaNVN2");
    EXPECT_EQ(TruncateCentreString(address34, 20).size(), 20u);
    const std::string address20 = address34.substr(0, 20);
    EXPECT_EQ(TruncateCentreString(address20, 20), address20);
    // One byte over the limit is enough to cut: the last nine of 21 bytes start at 12, so bytes 8
    // to 11 give way to the dots.
    EXPECT_EQ(TruncateCentreString(address34.substr(0, 21), 20), "1BvBMSEY..." + address34.substr(12, 9));
}

TEST(FileTest, PathExistsTellsMissingFromFailure) {
    test::TempDir dir;
    EXPECT_EQ(PathExists(dir.path()), true);
    EXPECT_EQ(PathExists(dir.file("missing")), false);
    test::WriteTextFile(dir.file("plain"), "x");
    // A regular file stands where a folder is needed, so the lookup itself fails, and the caller
    // gets an error instead of a false it could take for "free to create".
    Result<bool> underFile = PathExists(dir.file("plain/child"));
    ASSERT_FALSE(underFile);  // ENOTDIR is a failure, not "missing"
    EXPECT_NE(underFile.error().message.find("Not a directory"), std::string::npos) << underFile.error().message;
}

TEST(FileTest, MkdirMakesParentsOwnerOnlyWhateverTheMask) {
    test::TempDir dir;
    const mode_t old = ::umask(0);  // would let everyone write to a folder made 0777
    ASSERT_TRUE(Mkdir(dir.file("a/b/c")));
    ::umask(old);
    // The parents are checked too, since a folder made on the way could have been given a wider
    // mode than the last one.
    for (const char* made : {"a", "a/b", "a/b/c"}) {
        struct stat info {};
        ASSERT_EQ(::stat(dir.file(made).c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    CheckCreateDir(dir.file("a/b/c"));  // existing: nothing happens
    CheckCreateDir(dir.file("x/y"));
    EXPECT_EQ(PathExists(dir.file("x/y")), true);
}

// Quoted outside text in an error message, and the log line that carries a message to standard error: one
// definition of what must not reach a terminal raw.
TEST(ControlCharTest, QuotesAndLogLinesEscapeControlsAndBidiControls) {
    struct Case {
        std::string text;
        std::string quoted;  // QuoteForMessage
        std::string logged;  // FormatLogLine, after its prefix
    };
    const Case cases[] = {
        {"节点一", "节点一", "节点一"},
        {"a\x1b[2Jb", "a\\x1B[2Jb", "a\\x1b[2Jb"},
        {"line\nend", "line\\x0Aend", "line\\nend"},
        {"csi\u009b2J", "csi\\u009B2J", "csi\\u009b2J"},
        {"nel\u0085", "nel\\u0085", "nel\\u0085"},
        {"del\x7f", "del\\x7F", "del\\x7f"},
        {"rlo\u202etxt.exe", "rlo\\u202Etxt.exe", "rlo\\u202etxt.exe"},
        {"\u2066isolate\u2069", "\\u2066isolate\\u2069", "\\u2066isolate\\u2069"},
        {"\u061c\u200e\u200f", "\\u061C\\u200E\\u200F", "\\u061c\\u200e\\u200f"},
        {"bad \xff", "bad \\xFF", "bad \\xff"},
        {"back\\slash", "back\\slash", "back\\slash"},  // the system's own escapes stay readable
        {"\u00e9\u00a0\u200d", "\u00e9\u00a0\u200d", "\u00e9\u00a0\u200d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteForMessage(c.text), c.quoted) << c.quoted;
        const std::string line = FormatLogLine(c.text);
        EXPECT_EQ(line.substr(LogTimePrefix().size()), c.logged + "\n") << c.logged;
    }
}

TEST(LogLineTest, DatedPrefixAndOneLine) {
    const std::string line = FormatLogLine("yaml-cpp: error at line 1");
    // The whole text has to match, so this also demands exactly one line break, at the end, and
    // nothing before the date.
    EXPECT_TRUE(
        std::regex_match(line, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} yaml-cpp: error at line 1\n)")))
        << line;
}

TEST(Utf8Test, IllFormedBytesBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    // The rule is one U+FFFD for each bad byte, not one for each broken sequence: a three-byte
    // character cut after two bytes becomes two of them. Good bytes next to the damage are kept as
    // they are.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"节点 ✓ \xF0\x9F\x98\x80", "节点 ✓ \xF0\x9F\x98\x80"},
        {"caf\xe9", "caf" + fffd},
        {"\x80", fffd},                                   // a stray continuation
        {"\xc0\xaf", fffd + fffd},                        // overlong
        {"\xe0\x80\xaf", fffd + fffd + fffd},             // overlong, three bytes
        {"\xed\xa0\x80", fffd + fffd + fffd},             // a surrogate
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
        {"a\xe4\xb8", "a" + fffd + fffd},                 // cut at the end
        {"\xe4\xb8z", fffd + fffd + "z"},                 // cut before an ASCII byte
        // Past runs of eight ASCII bytes, which are looked at a word at a time: the bad byte at a word's
        // end, at the start of the next one, after a sequence that straddles two words.
        {"0123456\x80", "0123456" + fffd},
        {"01234567\x80tail", "01234567" + fffd + "tail"},
        {"012345\xe8\x8a\x82 89abcdef\xe4\xb8", "012345\xe8\x8a\x82 89abcdef" + fffd + fffd},
    };
    for (const auto& [text, repaired] : cases) {
        EXPECT_EQ(RepairUtf8(text), repaired) << text;
        // The two functions must agree: text is well formed exactly when repairing it changes
        // nothing.
        EXPECT_EQ(IsWellFormedUtf8(text), text == repaired) << text;
        EXPECT_TRUE(IsWellFormedUtf8(RepairUtf8(text))) << text;
    }
}

TEST(Utf8Test, OutputLinesEscapeControlsAndStopAtTheirLimit) {
    const std::pair<std::string, std::string> cases[] = {
        {"updata: 钱包密码错误", "updata: 钱包密码错误"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"\x1b[31mred\x07", "\\x1b[31mred\\x07"},
        {std::string("nul\0!", 5), "nul\\x00!"},
        {"del\x7f", "del\\x7f"},
        {"csi \xc2\x9b"
         "2J",
         "csi \\u009b2J"},
        {"back\\slash", "back\\\\slash"},
        {"bad \xff byte", "bad \\xff byte"},
        {"é ü", "é ü"},  // U+00E9 is no control, though it starts with the same byte as C1 ones
        {"\u0080\u009f\u00a0", "\\u0080\\u009f\u00a0"},
        // bidirectional controls, each of them, and their neighbours that are none
        {"balance \u202e0001", "balance \\u202e0001"},
        {"\u061c\u200e\u200f", "\\u061c\\u200e\\u200f"},
        {"\u202a\u202b\u202c\u202d", "\\u202a\\u202b\\u202c\\u202d"},
        {"\u2066\u2067\u2068\u2069", "\\u2066\\u2067\\u2068\\u2069"},
        {"\u061b\u200d\u2029\u202f\u2065\u206a", "\u061b\u200d\u2029\u202f\u2065\u206a"},
    };
    for (const auto& [text, line] : cases) {
        EXPECT_EQ(OutputLineText(text), line) << line;
    }
    // Cut by characters, "..." within the limit, an escape never split.
    EXPECT_EQ(OutputLineText("abcdef", 6), "abcdef");
    EXPECT_EQ(OutputLineText("abcdefg", 6), "abc...");
    EXPECT_EQ(OutputLineText("节点节点节点节点", 6), "节点节...");
    EXPECT_EQ(OutputLineText("ab\x1b"
                             "cdef",
                             6),
              "ab...");
    const std::string huge(16 * 1024 * 1024, '\n');
    const std::string cut = OutputLineText(huge);
    EXPECT_EQ(cut.size(), OutputLineLimit - 1);  // 254 escapes of two characters, then "..."
    EXPECT_TRUE(cut.ends_with("\\n...")) << cut;
}

TEST(JsonShapeTest, DepthAndEntriesAreCountedBeforeParsing) {
    struct Case {
        std::string text;
        JsonShapeFault fault;
    };
    const Case cases[] = {
        {R"({"a":[1,2,3]})", JsonShapeFault::None},
        {"[1,2,3,4]", JsonShapeFault::TooManyEntries},  // 4 entries, limit 3
        {"[1,2,3]", JsonShapeFault::None},
        {R"({"a":1,"b":2,"c":3,"d":4})", JsonShapeFault::TooManyEntries},
        {R"(["a,b,c,d,e"])", JsonShapeFault::None},     // commas inside a string
        {R"(["a\",b,c,d,e"])", JsonShapeFault::None},   // and after an escaped quote
        {"[[1,2],[3,4],[5,6]]", JsonShapeFault::None},  // counted per container
        {"[[[[1]]]]", JsonShapeFault::TooDeep},
        {"[[[1]]]", JsonShapeFault::None},
        {"[1,2] [1,2,3,4,5]", JsonShapeFault::None},  // only the first value
        {"\xEF\xBB\xBF[1,2,3,4]", JsonShapeFault::TooManyEntries},
        {"not json, at, all, really", JsonShapeFault::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckJsonShape(c.text, 3, 3, SIZE_MAX), c.fault) << c.text;
    }
}

// Entries of all containers together, each container within its own limit: the shape of a reply of millions
// of empty objects in short lists. The count is the number of elements and members the parser would build.
TEST(JsonShapeTest, EntriesOfAllContainersAreCountedTogether) {
    struct Case {
        std::string text;
        size_t entries;  // what the parser builds: every element and every member
    };
    const Case cases[] = {
        {"[]", 0},
        {"[ ]", 0},
        {"{}", 0},
        {"[1]", 1},
        {"[[],[],{}]", 3},
        {"[[{},{}],[{},{}]]", 6},
        {R"({"a":[1,2],"b":{"c":null}})", 5},
        {R"({ "a" : [ 1 , 2 ] , "b" : { } })", 4},
        {R"(["[1,2]", "{\"a\":1}"])", 2},  // brackets and commas inside strings
        {"[1,2] [3,4,5,6]", 2},            // only the first value
        {"\xEF\xBB\xBF[[1],[2]]", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckJsonShape(c.text, 64, 100, c.entries), JsonShapeFault::None) << c.text;
        if (c.entries > 0) {
            EXPECT_EQ(CheckJsonShape(c.text, 64, 100, c.entries - 1), JsonShapeFault::TooManyEntriesInAll) << c.text;
        }
    }
}

TEST(JsonShapeTest, LoneSurrogateEscapesBecomeReplacementCharacters) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {R"(["\ud800"])", R"(["\ufffd"])"},
        {R"(["\uDBFFx\uDC00"])", R"(["\ufffdx\ufffd"])"},
        {R"(["\ud83d\ude00"])", std::nullopt},  // a pair
        {R"(["\ud800\ud800\udc00"])", R"(["\ufffd\ud800\udc00"])"},
        {R"(["\\ud800"])", std::nullopt},  // an escaped backslash, then text
        {R"(["\u00e9", "\n"])", std::nullopt},
        {R"({"\ud800":1})", R"({"\ufffd":1})"},      // in a key too
        {R"([1, \ud800])", std::nullopt},            // outside a string: for the parser to refuse
        {R"(["\ud80"])", std::nullopt},              // not an escape the parser takes anyway
        {R"(["plain", "\n", "\\"])", std::nullopt},  // no "\u" at all
    };
    for (const auto& [text, repaired] : cases) {
        EXPECT_EQ(ReplaceLoneSurrogateEscapes(text), repaired) << text;
    }
}

}  // namespace
}  // namespace stakeboard::utils
