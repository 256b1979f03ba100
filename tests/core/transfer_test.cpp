/*
 * Pins down how text typed into a transfer form becomes numbers, and which refusal comes back when
 * it cannot. Tables feed decimals to ParseFloat and freeze durations to FrozenHeight, and a
 * refused row is compared by its full message, so a changed wording fails just as a changed number
 * does. PlanTransfer is then checked on top of these: it passes on messages of the same form and
 * stops at the first one. The last test goes the other way, from base units to the text shown
 * after a transfer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/transfer.h"
#include "core/utils/amount.h"
#include "core/utils/number.h"

namespace stakeboard {
namespace {

// Block times are in nanoseconds, so this is 3 s: one minute of freezing is 60 / 3 = 20 blocks.
constexpr uint64_t ThreeSeconds = 3000000000;

TEST(NumberReadingTest, DecimalsAsTypedAndRefusals) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1.50", true, 1.5}, {"1e2", true, 100}, {"-2", true, -2},  {"+.5", true, 0.5}, {"0", true, 0},
        {"5.", true, 5},     {"abc", false, 0},  {"", false, 0},    {" 1", false, 0},   {"1 ", false, 0},
        {"1,5", false, 0},   {"+-1", false, 0},  {"--1", false, 0}, {"0x10", false, 0}, {"nan(1)", false, 0},
    };
    for (const Case& c : cases) {
        Result<double> value = utils::ParseFloat(c.text);
        // Must be an ASSERT: the branches below read the value or the error, and each exists only
        // when the outcome is the expected one.
        ASSERT_EQ(value.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*value, c.value) << c.text;
        } else {
            EXPECT_EQ(value.error().message, std::string("\"") + c.text + "\" 不是有效的数字");
        }
    }
    // NaN compares unequal even to itself, so equality cannot test it. ParseFloat accepts the
    // non-finite names; refusing them is left to ParseAmount.
    EXPECT_TRUE(std::isnan(*utils::ParseFloat("NaN")));
    EXPECT_EQ(*utils::ParseFloat("-Inf"), -std::numeric_limits<double>::infinity());
    // Well formed but above the largest double, about 1.8e308, hence the range message and not the
    // "not a number" one.
    EXPECT_EQ(utils::ParseFloat("1e400").error().message, "\"1e400\" 超出了数字的范围");
    // The refusal of a non-finite amount names the field.
    EXPECT_EQ(utils::ParseAmount("inf", "燃料费").error().message, "燃料费必须是有限的数字");
    EXPECT_EQ(utils::ParseAmount("nan", "金额").error().message, "金额必须是有限的数字");
    // The text is shown quoted and escaped, never as raw control bytes.
    EXPECT_EQ(utils::ParseFloat("a\"\n").error().message, "\"a\\\"\\x0a\" 不是有效的数字");
}

TEST(FrozenHeightTest, DurationInBlocksAfterTheCurrentHeight) {
    struct Case {
        const char* value;
        const char* unit;
        uint64_t blockHeight;
        uint64_t blockTime;
        Result<uint64_t> height;
    };
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    // Height is the duration in seconds divided by the whole seconds of the block time, plus the
    // current height: 10 minutes gives 600 / 3 + 1000 = 1200. The row with no value, no unit and a
    // block time of 0 still yields 0, so "no freeze" is decided before the block time matters. One
    // minute adds 20 blocks, so max - 20 just fits and max - 10 does not.
    const Case cases[] = {
        {"10", "分钟", 1000, ThreeSeconds, 1200},
        {"1", "小时", 0, ThreeSeconds, 1200},
        {"2", "天", 5, 1500000000, 2 * 86400 + 5},  // 1.5 s counts as one whole second
        {"1", "月(30天)", 0, 10000000000, 259200},
        // No freeze: an empty value whatever the unit, or no unit.
        {"", "天", 1000, ThreeSeconds, 0},
        {"5", "", 1000, ThreeSeconds, 0},
        {"", "", 1000, 0, 0},
        {"0", "分钟", 1000, ThreeSeconds, Fail(FreezeValueZeroText)},
        {"00", "分钟", 1000, ThreeSeconds, Fail(FreezeValueZeroText)},
        {"-5", "分钟", 1000, ThreeSeconds, Fail("\"-5\" 不是只由数字组成的整数")},
        {"+5", "分钟", 1000, ThreeSeconds, Fail("\"+5\" 不是只由数字组成的整数")},
        {"1.5", "分钟", 1000, ThreeSeconds, Fail("\"1.5\" 不是只由数字组成的整数")},
        {"5 ", "分钟", 1000, ThreeSeconds, Fail("\"5 \" 不是只由数字组成的整数")},
        {"18446744073709551616", "分钟", 0, ThreeSeconds, Fail("\"18446744073709551616\" 超出了整数的范围")},
        // No block interval yet: nothing to divide by.
        {"10", "分钟", 1000, 0, Fail(NoBlockTimeText)},
        {"10", "分钟", 1000, 999999999, Fail(NoBlockTimeText)},
        // Past 2^64 - 1 in the product or in the sum: refused rather than wrapped to a small height.
        {"18446744073709551615", "分钟", 0, ThreeSeconds, Fail(FreezeTooLongText)},
        {"1", "分钟", max - 10, ThreeSeconds, Fail(FreezeTooLongText)},
        {"1", "分钟", max - 20, ThreeSeconds, max},
    };
    for (const Case& c : cases) {
        Result<uint64_t> height = FrozenHeight(c.value, c.unit, c.blockHeight, c.blockTime);
        ASSERT_EQ(height.has_value(), c.height.has_value()) << c.value << " " << c.unit;
        if (c.height) {
            EXPECT_EQ(*height, *c.height) << c.value << " " << c.unit;
        } else {
            EXPECT_EQ(height.error().message, c.height.error().message) << c.value;
        }
    }
}

TEST(PlanTransferTest, OnlyTheFirstFailureInFormOrder) {
    // Amount before fee before freeze.
    EXPECT_EQ(PlanTransfer({"x", "y", "0", "分钟"}, 1, ThreeSeconds).error().message, "\"x\" 不是有效的数字");
    // With a good amount the fee is the next to be reported, although the freeze value "0" is bad
    // as well.
    EXPECT_EQ(PlanTransfer({"1", "y", "0", "分钟"}, 1, ThreeSeconds).error().message, "\"y\" 不是有效的数字");
    EXPECT_EQ(PlanTransfer({"1", "0.1", "0", "分钟"}, 1, ThreeSeconds).error().message, FreezeValueZeroText);
    EXPECT_EQ(PlanTransfer({"Inf", "0.1", "", "分钟"}, 1, ThreeSeconds).error().message, "金额必须是有限的数字");

    // Amounts are whole base units: a negative one or a tenth of a unit is no amount to send.
    EXPECT_EQ(PlanTransfer({"-1.50", "0", "", ""}, 1, ThreeSeconds).error().message, "金额不能是负数");
    // The ninth decimal is a tenth of a base unit; the message names the fee, not the amount.
    EXPECT_EQ(PlanTransfer({"1", "0.000000001", "", ""}, 1, ThreeSeconds).error().message, "燃料费最多 8 位小数");

    // 0.29 times 1e8 in doubles is 28999999.999999996, which would lose a unit if truncated.
    // Expecting 29000000 holds the plan to reading the decimal text exactly.
    Result<TransferPlan> plan = PlanTransfer({"0.29", "0.1", "10", "分钟"}, 1000, ThreeSeconds);
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->amount, 29000000u);
    EXPECT_EQ(plan->gas, 10000000u);
    EXPECT_EQ(plan->frozenHeight, 1200u);
}

TEST(PlanTransferTest, SuccessTextShowsFeeChargedAmountAndHeight) {
    EXPECT_EQ(TransferSuccessText(10000000, 150000000, 0), "转账成功!使用手续费:0.1,转账数量:1.5,冻结高度:0");
    EXPECT_EQ(TransferSuccessText(0, 10000000000, 1200), "转账成功!使用手续费:0,转账数量:100,冻结高度:1200");
    // The largest uint64_t has 20 digits, more than a double can carry, so this text comes out
    // right only with integer arithmetic.
    EXPECT_EQ(TransferSuccessText(1, 18446744073709551615ULL, 0),
              "转账成功!使用手续费:0.00000001,转账数量:184467440737.09551615,冻结高度:0");
}

}  // namespace
}  // namespace stakeboard
