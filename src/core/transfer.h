#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"

// The arithmetic and the checks of a transfer from a node's wallet, apart from any window.
namespace stakeboard {

// The freeze units the operator picks from, with their length in seconds.
struct FreezeUnit {
    const char* text;
    uint64_t seconds;
};
inline constexpr FreezeUnit FreezeUnits[] = {
    //: A unit of a transfer's freeze time, picked from a list
    {QT_TRANSLATE_NOOP("CoreText", "分钟"), 60},
    {QT_TRANSLATE_NOOP("CoreText", "小时"), 3600},
    {QT_TRANSLATE_NOOP("CoreText", "天"), 86400},
    {QT_TRANSLATE_NOOP("CoreText", "月(30天)"), 2592000},
};

inline constexpr const char* FreezeValueZeroText = QT_TRANSLATE_NOOP("CoreText", "冻结时间值不能为空");
inline constexpr const char* NoBlockTimeText = QT_TRANSLATE_NOOP("CoreText", "节点尚未报告出块间隔，无法计算冻结高度");
inline constexpr const char* FreezeTooLongText = QT_TRANSLATE_NOOP("CoreText", "冻结时间过长");

// The block height up to which a transfer stays frozen: 0 (no freeze) when `value` or `unit` is empty,
// else `value` units of time in whole blocks of `blockTimeNs` (counted in whole seconds) after
// `blockHeight`. Refused: a value that is not a decimal whole number, a value of 0, a block time under one
// second (no interval to divide by), and a height past 2^64 - 1. A unit not among FreezeUnits counts 0
// seconds.
Result<uint64_t> FrozenHeight(const std::string& value, const std::string& unit, uint64_t blockHeight,
                              uint64_t blockTimeNs);

// What the operator typed into the transfer form.
struct TransferInput {
    std::string amount;
    std::string gas;
    std::string frozenValue;
    std::string frozenUnit;  // "" when no unit is chosen
};

// A transfer ready to send; amount and fee in base units.
struct TransferPlan {
    uint64_t amount = 0;
    uint64_t gas = 0;
    uint64_t frozenHeight = 0;
};

// The checks in the order the operator meets them: amount, fee, freeze; the first failure's text. Amount
// and fee are read exactly into base units (utils::ParseAmount).
Result<TransferPlan> PlanTransfer(const TransferInput& input, uint64_t blockHeight, uint64_t blockTimeNs);

// "转账成功!使用手续费:0.1,转账数量:1.5,冻结高度:0" for a fee charged of `gasUnits` base units and an amount of
// `amountUnits`.
std::string TransferSuccessText(uint64_t gasUnits, uint64_t amountUnits, uint64_t frozenHeight);

}  // namespace stakeboard
