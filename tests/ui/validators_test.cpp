/*
 * Table-driven tests of the input validators, plus one of the helper that sets a text's size and
 * boldness. Each validator test builds a validator, with a length limit where it takes one, and
 * hands it to check() with a list of inputs and the exact message expected for each. An empty
 * optional means the input is good and a value is the reason for refusing it, so the tables pin
 * down which reason is given as well as whether the input passes. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include "ui/helpers/text_style.h"
#include "ui/helpers/validators.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui {
namespace {

// One row of a table. The text is a QString so that it can hold U+0000, while the rejection is a
// UTF-8 literal that check() converts before comparing.
struct Case {
    QString text;
    const char* rejection;  // nullptr: accepted
};

// Must return void, because ASSERT_TRUE leaves the function with a plain return. Failures are
// reported at the lines in here, not at the caller's, so each message carries the offending input.
void check(const Validator& validate, std::initializer_list<Case> cases) {
    for (const Case& item : cases) {
        const std::optional<QString> got = validate(item.text);
        if (item.rejection == nullptr) {
            EXPECT_FALSE(got.has_value())
                << "'" << item.text.toStdString() << "' rejected with " << got.value_or(QString()).toStdString();
        } else {
            // Guards the dereference below. When it fails, the remaining rows of this list are
            // skipped, but the calling test goes on with its next check().
            ASSERT_TRUE(got.has_value()) << "'" << item.text.toStdString() << "' accepted";
            EXPECT_EQ(*got, QString::fromUtf8(item.rejection)) << item.text.toStdString();
        }
    }
}

// The rule on the first character applies to that one alone: "_abc" is refused, while "矿机_1!"
// passes with the same underscore further in. An empty name gets the message for emptiness, not
// the one about how a name must start.
TEST(Validators, Name) {
    // Both alphabets are tried on either side of the limit. Thirty Han characters take 90 bytes in
    // UTF-8 and still pass, so a limit counted in bytes would fail here.
    check(InputValidateName(30),
          {
              {QString(30, QChar(0x4E2D)), nullptr},  // 30 Han characters
              {QString(31, QChar(0x4E2D)), "不超过30个字符"},
              {QString(30, QLatin1Char('a')), nullptr},
              {QString(31, QLatin1Char('a')), "不超过30个字符"},
              {QString(), "不能为空"},
              {QStringLiteral("_abc"), "以字母、数字或中文开头"},
              {QStringLiteral(" abc"), "以字母、数字或中文开头"},
              {QStringLiteral("「分组」"), "以字母、数字或中文开头"},  // CJK punctuation is not Han
              {QStringLiteral("。"), "以字母、数字或中文开头"},
              {QStringLiteral("ａ"), "以字母、数字或中文开头"},  // full-width letter
              {QStringLiteral("a !"), nullptr},
              {QStringLiteral("9号"), nullptr},
              {QStringLiteral("矿机_1!"), nullptr},
          });
    // Characters, not bytes nor UTF-16 units: ten characters outside the BMP are ten.
    QString astral;
    // Each round appends one character that takes two UTF-16 units, so the result has a QString
    // size of 20 and 40 bytes in UTF-8.
    for (int i = 0; i < 10; ++i) {
        astral += QString::fromUcs4(U"𠀀");
    }
    // With a limit of 10 the ten characters just fit, though size() says 20; the added "x" makes
    // eleven and is refused.
    check(InputValidateName(10), {{astral, nullptr}, {astral + QStringLiteral("x"), "不超过10个字符"}});
}

// The message names the limit in force: a validator built with 0 complains about 30 characters,
// not 0.
TEST(Validators, NameLimitZeroMeansThirty) {
    check(InputValidateName(0),
          {{QString(30, QLatin1Char('b')), nullptr}, {QString(31, QLatin1Char('b')), "不超过30个字符"}});
    // The contrast: a limit other than zero is taken as given and appears in the message.
    check(InputValidateName(10), {{QString(11, QLatin1Char('b')), "不超过10个字符"}});
}

// Accepted values run from 1 to 65535. A plus sign and leading zeros pass, so an accepted text
// need not be the shortest spelling of its number: "080" is port 80. A number too long for any
// integer type is refused instead of wrapping round, and an empty text gets the format message as
// well.
TEST(Validators, Port) {
    check(InputValidatePort(), {
                                   {QStringLiteral("1"), nullptr},
                                   {QStringLiteral("65535"), nullptr},
                                   {QStringLiteral("+80"), nullptr},
                                   {QStringLiteral("080"), nullptr},
                                   {QStringLiteral("0"), "端口格式错误"},
                                   {QStringLiteral("-1"), "端口格式错误"},
                                   {QStringLiteral("65536"), "端口格式错误"},
                                   {QStringLiteral("99999999999999999999999"), "端口格式错误"},
                                   {QStringLiteral("80a"), "端口格式错误"},
                                   {QStringLiteral(" 80"), "端口格式错误"},
                                   {QStringLiteral("80\n"), "端口格式错误"},
                                   {QStringLiteral("８０"), "端口格式错误"},
                                   {QString(), "端口格式错误"},
                               });
}

// Nothing is trimmed: a single blank counts as content.
TEST(Validators, NotEmpty) {
    check(InputValidateNotEmpty(),
          {{QString(), "不能为空"}, {QStringLiteral(" "), nullptr}, {QStringLiteral("rpc"), nullptr}});
}

TEST(Validators, IpAddressShape) {
    check(InputValidateIP(), {
                                 {QStringLiteral("127.0.0.1"), nullptr},
                                 {QStringLiteral("999.999.999.999"), nullptr},
                                 {QStringLiteral("999.0.0.1"), nullptr},
                                 {QStringLiteral("localhost"), "ip格式不对"},
                                 {QStringLiteral("stats.example.org"), "ip格式不对"},
                                 {QStringLiteral("1.2.3.4.5"), "ip格式不对"},
                                 {QStringLiteral("1.2.3"), "ip格式不对"},
                                 {QStringLiteral("1234.0.0.1"), "ip格式不对"},
                                 {QStringLiteral("1.2.3.4\n"), "ip格式不对"},
                                 {QStringLiteral("1.2.3.4:80"), "ip格式不对"},
                                 {QString(), "ip格式不对"},
                                 // A node reached over TLS: "https://" and an address or a host name.
                                 {QStringLiteral("https://127.0.0.1"), nullptr},
                                 {QStringLiteral("HTTPS://10.0.0.1"), nullptr},
                                 {QStringLiteral("https://node-1.example.org"), nullptr},
                                 {QStringLiteral("https://localhost"), nullptr},
                                 {QStringLiteral("https://"), "ip格式不对"},
                                 {QStringLiteral("http://127.0.0.1"), "ip格式不对"},
                                 {QStringLiteral("https://127.0.0.1:443"), "ip格式不对"},
                                 {QStringLiteral("https://127.0.0.1/rpc"), "ip格式不对"},
                                 {QStringLiteral("https://u@127.0.0.1"), "ip格式不对"},
                                 {QStringLiteral("https://node.123"), "ip格式不对"},
                                 {QStringLiteral("https://-bad.example"), "ip格式不对"},
                                 {QStringLiteral("https://127.0.0.1\n"), "ip格式不对"},
                             });
}

// Every entry that takes a name, a credential or an address refuses a control character: C0 (CR, LF and TAB
// among them), DEL and C1. A pasted line break would otherwise end up in a request header or raw in the file.
TEST(Validators, ControlCharactersAreRefusedInNamesCredentialsAndAddresses) {
    // Three characters with U+0000 in the middle: code that stopped at a terminator would see only
    // "a" and accept it.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // Every text here starts with a letter and is short, so no other name rule can be the one that
    // refuses it. "~" (0x7E) and U+00A0 lie just outside the refused stretch from 0x7F to 0x9F.
    check(InputValidateName(30),
          {
              {QStringLiteral("a\rb"), "不能包含控制字符"},
              {QStringLiteral("a\nb"), "不能包含控制字符"},
              {QStringLiteral("a\tb"), "不能包含控制字符"},
              {QStringLiteral("ab\x7F"), "不能包含控制字符"},
              {nul, "不能包含控制字符"},
              {QStringLiteral("a\x1B[2J"), "不能包含控制字符"},
              {QStringLiteral("a\u0085b"), "不能包含控制字符"},  // C1: NEL, and CSI below
              {QStringLiteral("a\u009B2J"), "不能包含控制字符"},
              {QStringLiteral("a\u00A0b\u202E"), nullptr},  // a blank past C1, a bidirectional control
              {QStringLiteral("a~b"), nullptr},
          });
    // Five characters under a limit of 10, so the line break is the only thing wrong with it.
    check(InputValidateName(10), {{QStringLiteral("新地址\n1"), "不能包含控制字符"}});
    // Passwords: only control characters are refused; the empty password stays allowed.
    check(InputValidateNoControl(), {
                                        {QString(), nullptr},
                                        {QStringLiteral("p@ss word<>&\"'"), nullptr},
                                        {QStringLiteral("密码"), nullptr},
                                        {QStringLiteral("pwd\r\nX-Injected: 1"), "不能包含控制字符"},
                                        {QStringLiteral("pwd\n"), "不能包含控制字符"},
                                        {QStringLiteral("\tpwd"), "不能包含控制字符"},
                                        {QStringLiteral("pwd\x7F"), "不能包含控制字符"},
                                        {QStringLiteral("pwd\u0080"), "不能包含控制字符"},
                                        {nul, "不能包含控制字符"},
                                    });
    // The peer dialogs' RPC user and password: not empty, then no control character.
    check(InputValidateBoth(InputValidateNotEmpty(), InputValidateNoControl()),
          {
              {QString(), "不能为空"},
              {QStringLiteral("user"), nullptr},
              {QStringLiteral("user\r\nX-Injected: 1"), "不能包含控制字符"},
              {QStringLiteral("\x7F"), "不能包含控制字符"},
          });
    // Addresses and ports refuse them by their shape.
    check(InputValidateIP(),
          {{QStringLiteral("127.0.0.1\n"), "ip格式不对"}, {QStringLiteral("127.0.0.1\t"), "ip格式不对"}});
    // QString::toInt skips whitespace at both ends, so a check resting on that conversion alone
    // would let these two pass.
    check(InputValidatePort(), {{QStringLiteral("80\r"), "端口格式错误"}, {QStringLiteral("\t80"), "端口格式错误"}});
}

// The calls build on one another, since all of them change the same text object: a size of 0
// leaves the size alone, while the bold flag is applied each time.
TEST(TextStyle, SetsBoldAndKeepsTheThemeSize) {
    TextObject text(QStringLiteral("L1"));
    const int themeSize = text.textSize();
    // The one place that fixes the default as a number; the check after the first call compares
    // with the size read above.
    EXPECT_EQ(themeSize, 13);
    SetCanvasTextFontSize(&text, 0, true);
    EXPECT_TRUE(text.isBold());
    EXPECT_EQ(text.textSize(), themeSize);
    // Passing false takes away the bold set by the previous call, so the flag works in both
    // directions.
    SetCanvasTextFontSize(&text, 0, false);
    EXPECT_FALSE(text.isBold());
    // A size other than zero replaces the current one, here 13 by 20.
    SetCanvasTextFontSize(&text, 20, true);
    EXPECT_EQ(text.textSize(), 20);
}

}  // namespace
}  // namespace stakeboard::ui
