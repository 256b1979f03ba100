#include "core/transfer.h"

#include <fmt/format.h>

#include "core/utils/amount.h"
#include "core/utils/number.h"
#include "core/utils/text.h"

namespace stakeboard {

Result<uint64_t> FrozenHeight(const std::string& value, const std::string& unit, uint64_t blockHeight,
                              uint64_t blockTimeNs) {
    if (value.empty() || unit.empty()) {
        return 0;
    }
    Result<uint64_t> count = utils::ParseUint(value);
    if (!count) {
        return std::unexpected(count.error());
    }
    if (*count == 0) {
        return Fail(FreezeValueZeroText);
    }
    uint64_t seconds = 0;
    for (const FreezeUnit& known : FreezeUnits) {
        if (unit == known.text) {
            seconds = known.seconds;
        }
    }
    // Both divisions drop the remainder: with blocks of 2,500,000,000 ns the interval is 2, so one
    // hour gives 3600 / 2 = 1800 blocks, and one minute at an interval of 7 gives 8.
    const uint64_t interval = blockTimeNs / 1000000000;
    if (interval == 0) {
        return Fail(NoBlockTimeText);
    }
    uint64_t duration = 0;
    uint64_t height = 0;
    // The product is tested first, so the division only sees a duration that did not wrap. "2"
    // hours at 3-second blocks from height 1000 gives 7200 / 3 + 1000 = 3400.
    if (__builtin_mul_overflow(*count, seconds, &duration) ||
        __builtin_add_overflow(duration / interval, blockHeight, &height)) {
        return Fail(FreezeTooLongText);
    }
    return height;
}

Result<TransferPlan> PlanTransfer(const TransferInput& input, uint64_t blockHeight, uint64_t blockTimeNs) {
    TransferPlan plan;
    //: The figure named at the start of a refusal of an amount (%1 in "%1不能是负数")
    Result<uint64_t> amount = utils::ParseAmount(input.amount, QT_TRANSLATE_NOOP("CoreText", "金额"));
    if (!amount) {
        return std::unexpected(amount.error());
    }
    plan.amount = *amount;
    //: The figure named at the start of a refusal of a fee (%1 in "%1不能是负数")
    Result<uint64_t> gas = utils::ParseAmount(input.gas, QT_TRANSLATE_NOOP("CoreText", "燃料费"));
    if (!gas) {
        return std::unexpected(gas.error());
    }
    plan.gas = *gas;
    Result<uint64_t> height = FrozenHeight(input.frozenValue, input.frozenUnit, blockHeight, blockTimeNs);
    if (!height) {
        return std::unexpected(height.error());
    }
    plan.frozenHeight = *height;
    return plan;
}

std::string TransferSuccessText(uint64_t gasUnits, uint64_t amountUnits, uint64_t frozenHeight) {
    //: %1: the fee charged; %2: the amount sent, in coins; %3: the height the transfer stays frozen
    //: until (0: not frozen)
    return Text(QT_TRANSLATE_NOOP("CoreText", "转账成功!使用手续费:%1,转账数量:%2,冻结高度:%3"),
                utils::FormatUnits(gasUnits), utils::FormatUnits(amountUnits), frozenHeight)
        .original();
}

}  // namespace stakeboard
