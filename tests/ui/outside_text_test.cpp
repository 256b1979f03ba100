#include <QDialog>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include "ui/helpers/outside_text.h"
#include "ui/widgets/message_dialogs.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

// What a tooltip shows: Qt renders a tip that looks like markup as rich text, any other as plain text.
QString shownTip(const QString& tip, bool& loadsImage) {
    loadsImage = false;
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            loadsImage = loadsImage || fragment.fragment().charFormat().isImageFormat();
        }
    }
    return document.toPlainText();
}

// Outside texts as nodes and operators send them: markup, an image that would be loaded (and read for ever),
// escapes that would be resolved, control characters, a megabyte.
struct OutsideCase {
    const char* what;
    QString text;
};

std::vector<OutsideCase> outsideCases() {
    return {
        {"markup", QStringLiteral("<b>bold</b> and <i>x</i>")},
        {"image", QStringLiteral("<img src=\"/dev/zero\">")},
        {"image after text", QStringLiteral("key <img src=/dev/zero>")},
        {"escapes", QStringLiteral("&lt;b&gt; &amp; &#65;")},
        {"html document", QStringLiteral("<!DOCTYPE html><html><body>x</body></html>")},
        {"control characters", QStringLiteral("line1\nline2 \t end\x1B[2J")},
        {"placeholders", QStringLiteral("%1 %2")},
        {"plain key", QStringLiteral("02a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90")},
        {"a megabyte", QString(1 << 20, QLatin1Char('k'))},
        {"a megabyte of markup", QStringLiteral("<img src=/dev/zero>").repeated(1 << 16)},
    };
}

TEST(OutsideText, ToolTipsShowTheTextAsTypedAndCut) {
    for (const OutsideCase& c : outsideCases()) {
        SCOPED_TRACE(c.what);
        const QString tip = PlainToolTip(c.text);
        bool loadsImage = true;
        const QString shown = shownTip(tip, loadsImage);
        EXPECT_FALSE(loadsImage);
        const QString expected = CutText(c.text, OutsideTextLimit);
        EXPECT_EQ(shown, expected) << shown.left(200).toStdString();
        EXPECT_LE(shown.size(), OutsideTextLimit + 3);
    }
    EXPECT_TRUE(PlainToolTip(QString()).isEmpty()) << "no text, no tooltip";
}

TEST(OutsideText, CutCountsCharactersAndAddsDots) {
    const QString smile = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(CutText(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(CutText(QStringLiteral("abcd"), 3), QStringLiteral("abc..."));
    EXPECT_EQ(CutText(smile.repeated(3), 3), smile.repeated(3)) << "a surrogate pair is one character";
    EXPECT_EQ(CutText(smile.repeated(4), 3), smile.repeated(3) + QStringLiteral("..."));
    EXPECT_EQ(CutText(QStringLiteral("abc"), 0), QStringLiteral("..."));
    // Node text for a dialog is whole up to a bound no real message reaches; past it, cut.
    EXPECT_EQ(NodeTextLimit, 4096);
    EXPECT_EQ(NodeText(std::string(61, 'e')), QString(61, QLatin1Char('e')));
    EXPECT_EQ(NodeText(std::string(4096, 'e')), QString(4096, QLatin1Char('e')));
    EXPECT_EQ(NodeText(std::string(4097, 'e')), QString(4096, QLatin1Char('e')) + QStringLiteral("..."));
    EXPECT_EQ(NodeText(std::string(15 << 20, 'e')), QString(4096, QLatin1Char('e')) + QStringLiteral("..."));
    const std::string han = "节";  // three bytes: the cut counts characters, not bytes
    QString hans;
    for (int i = 0; i < 4096; ++i) {
        hans += QStringLiteral("节");
    }
    std::string many;
    for (int i = 0; i < 5000; ++i) {
        many += han;
    }
    EXPECT_EQ(NodeText(many), hans + QStringLiteral("..."));
}

class OutsideTextDialogTest : public test::UiTest {};

// Whatever a caller hands them, the message dialogs show plain text and never lay out megabytes.
TEST_F(OutsideTextDialogTest, MessageDialogsShowPlainTextAndCutARunawayMessage) {
    QWidget host;
    host.show();
    for (const OutsideCase& c : outsideCases()) {
        SCOPED_TRACE(c.what);
        QDialog* info = ShowInformation(c.text, c.text, &host);
        for (const QLabel* label : info->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
        const QString message = test::DialogMessage(info);
        EXPECT_EQ(message, CutText(c.text, NodeTextLimit));
        EXPECT_LE(info->windowTitle().size(), 203);
        info->close();

        bool answered = false;
        QDialog* confirm = ShowConfirm(
            QStringLiteral("t"), c.text, QStringLiteral("确定"), QStringLiteral("取消"),
            [&answered](bool) { answered = true; }, &host);
        EXPECT_EQ(test::DialogMessage(confirm), CutText(c.text, NodeTextLimit));
        confirm->close();
        EXPECT_TRUE(answered);
    }
    const QString huge(15 << 20, QLatin1Char('m'));  // the 15 MiB message that once froze the window
    QDialog* info = ShowInformation(QStringLiteral("错误"), huge, &host);
    EXPECT_EQ(test::DialogMessage(info).size(), NodeTextLimit + 3);
    info->close();
}

}  // namespace
}  // namespace stakeboard::ui
