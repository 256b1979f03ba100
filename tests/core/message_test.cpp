#include <string>

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/message.h"
#include "core/utils/amount.h"
#include "core/utils/endpoint.h"

namespace stakeboard {
namespace {

// A format's placeholders are checked against its arguments when it is compiled.
static_assert(detail::PlaceholdersFit("节点已存在", 0));
static_assert(detail::PlaceholdersFit("配置文件格式错误（第%1行第%2列）：%3", 3));
static_assert(detail::PlaceholdersFit("%2 then %1", 2));
static_assert(!detail::PlaceholdersFit("节点地址无效：%1", 0));  // an argument missing
static_assert(!detail::PlaceholdersFit("节点已存在", 1));        // one too many
static_assert(!detail::PlaceholdersFit("%1 and %3", 3));         // %2 never used
static_assert(!detail::PlaceholdersFit("%0", 1));

TEST(MessageTest, TheChineseIsTheFormatWithItsArgumentsInOnePass) {
    const struct {
        Text text;
        std::string original;
    } cases[] = {
        {Text(QT_TRANSLATE_NOOP("CoreText", "节点已存在")), "节点已存在"},
        {Text(QT_TRANSLATE_NOOP("CoreText", "配置文件格式错误（第%1行第%2列）：%3"), 8, size_t{15},
              Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址与第%2行的节点“%3”相同"), std::string("%2”的"), 5,
                   std::string_view("%1"))),
         "配置文件格式错误（第8行第15列）：节点“%2”的”的地址与第5行的节点“%1”相同"},
        {Text(QT_TRANSLATE_NOOP("CoreText", "%1不能是负数"), Format(QT_TRANSLATE_NOOP("CoreText", "金额"))),
         "金额不能是负数"},
        {Text("%1Offline", std::string("Operation timed out")), "Operation timed outOffline"},
        {Text(std::string("a node's own %1 words")), "a node's own %1 words"},
        {Text(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text.original(), c.original);
    }
}

// Texts compare by what they hold, without composing: the window compares a peer's refusal at every tick.
TEST(MessageTest, TextsAreEqualWhenFormatAndArgumentsOrOutsideTextAre) {
    const auto refused = [](std::string name, int line) {
        return Text(QT_TRANSLATE_NOOP("CoreText", "节点“%1”的地址与第%2行的节点“%3”相同"), std::move(name), line,
                    std::string("b"));
    };
    EXPECT_EQ(refused("a", 3), refused("a", 3));
    EXPECT_NE(refused("a", 3), refused("a", 4));
    EXPECT_NE(refused("a", 3), refused("c", 3));
    EXPECT_EQ(Text(std::string("x")), Text(std::string("x")));
    EXPECT_NE(Text(std::string("x")), Text(std::string("y")));
    // The same words as outside text and as a format are not the same text: one is translated, one is not.
    EXPECT_NE(Text(std::string("节点已存在")), Text(QT_TRANSLATE_NOOP("CoreText", "节点已存在")));
    EXPECT_TRUE(Text().empty());
    EXPECT_TRUE(Text(std::string()).empty());
    EXPECT_FALSE(Text(QT_TRANSLATE_NOOP("CoreText", "节点已存在")).empty());
    EXPECT_EQ(Text(), Text(std::string()));
}

TEST(MessageTest, AnErrorKeepsItsPartsAndOutsideTextNothingMore) {
    const Result<utils::Endpoint> parsed = utils::ParseEndpoint("1.2.3.4/x");
    ASSERT_FALSE(parsed);
    const Error nested(Text(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), parsed.error()));
    EXPECT_EQ(nested.message, "节点地址无效：地址不能含有路径");
    ASSERT_NE(nested.text.format(), nullptr);
    EXPECT_STREQ(nested.text.format(), "节点地址无效：%1");
    ASSERT_EQ(nested.text.args().size(), 1u);
    EXPECT_STREQ(nested.text.args()[0].format(), "地址不能含有路径");

    // A node's own words: the message says it all, and as an argument they stay outside text.
    const Error own(std::string("余额不足"), true);
    EXPECT_EQ(own.message, "余额不足");
    EXPECT_TRUE(own.outcomeUnknown);
    EXPECT_EQ(own.text.format(), nullptr);
    EXPECT_TRUE(own.text.outside().empty());
    const Text around(QT_TRANSLATE_NOOP("CoreText", "节点地址无效：%1"), own);
    ASSERT_EQ(around.args().size(), 1u);
    EXPECT_EQ(around.args()[0].format(), nullptr);
    EXPECT_EQ(around.args()[0].outside(), "余额不足");

    // The figure an amount refusal names is a text of the console's own, kept as its format.
    const Result<uint64_t> amount = utils::ParseAmount("-1", QT_TRANSLATE_NOOP("CoreText", "燃料费"));
    ASSERT_FALSE(amount);
    EXPECT_EQ(amount.error().message, "燃料费不能是负数");
    EXPECT_STREQ(amount.error().text.args().at(0).format(), "燃料费");
}

}  // namespace
}  // namespace stakeboard
