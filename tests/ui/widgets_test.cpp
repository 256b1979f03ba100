/*
 * Checks the theme lookups and the shared widgets in isolation, with no node or poller behind
 * them. The widget tests change a control through its setters, clicks or keys, then read back what
 * it shows or which handler calls it made. Painting, window exposure and deferred deletion pass
 * through the Qt event loop, so the tests that depend on them wait or flush events before they
 * look.
 */
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/custom_theme.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/validators.h"
#include "ui/widgets/accordion.h"
#include "ui/widgets/button.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// Covers the three ways a size can behave on mobile: "text" has a value for each platform (13 and
// 9), "iconInline" differs from its default only on mobile, and "padding" stays at its default
// there.
TEST(Theme, SizesOnDesktopAndMobile) {
    EXPECT_EQ(CustomTheme::Size(QStringLiteral("text"), false), 13);
    EXPECT_EQ(CustomTheme::Size(QStringLiteral("text"), true), 9);
    EXPECT_EQ(CustomTheme::Size(QStringLiteral("iconInline"), false),
              CustomTheme::DefaultSize(QStringLiteral("iconInline")));
    EXPECT_EQ(CustomTheme::Size(QStringLiteral("iconInline"), true), 11);
    EXPECT_EQ(CustomTheme::Size(QStringLiteral("padding"), true), CustomTheme::DefaultSize(QStringLiteral("padding")));
    EXPECT_FALSE(CustomTheme::IsMobile());
    // Without the second argument the size follows IsMobile(), which is false here, so the desktop
    // value 13 comes back.
    EXPECT_EQ(CustomTheme::Size(QStringLiteral("text")), 13);
    for (const char* name :
         {"menu", "home", "brokenImage", "account", "mediaStop", "contentAdd", "documentCreate", "delete",
          "arrowForward", "grid", "hourglass", "contentUndo", "contentCopy", "contentRemove"}) {
        EXPECT_FALSE(CustomTheme::Icon(QString::fromLatin1(name)).isNull()) << name;
    }
    // An unknown name gives a null icon instead of a substitute, which is what lets the loop above
    // detect a missing one.
    EXPECT_TRUE(CustomTheme::Icon(QStringLiteral("nonesuch")).isNull());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Counts up from the last reset; a test sets it to 0 once the first paints are over.
    int paints = 0;
    // Returns false so that the event still reaches the widget; returning true would swallow the
    // paint that is being counted.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// A label refreshed with the same value must cost nothing, so the test separates three cases: no
// change, a change of colour, and a change of length.
TEST(TextObjectWidget, UnchangedValuesRepaintNothingAndOnlyGrowthAsksForLayout) {
    QWidget host;
    auto* text = new TextObject(QStringLiteral("12"), colours::Green, &host);
    PaintCounter counter;
    text->installEventFilter(&counter);
    host.show();
    // Showing a window causes paints of its own. Waiting for exposure and then a little longer
    // lets them pass before the counter is reset.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(50);
    const QSize before = text->sizeHint();

    counter.paints = 0;
    text->setText(QStringLiteral("12"));
    text->setColour(colours::Green);
    // A repaint is delivered later through the event loop, so a needless one would only show up
    // after this wait.
    QTest::qWait(50);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(text->sizeHint(), before);

    text->setColour(colours::Red);
    EXPECT_TRUE(WaitUntil([&] { return counter.paints > 0; }));
    EXPECT_EQ(text->colour(), colours::Red);

    // A shorter text keeps the room it had, so the layout is left alone.
    text->setText(QStringLiteral("1"));
    EXPECT_EQ(text->sizeHint(), before);
    EXPECT_EQ(text->text(), QStringLiteral("1"));

    // Nine characters need more room than the two at the start, so this time the size hint has to
    // grow.
    text->setText(QStringLiteral("123456789"));
    EXPECT_GT(text->sizeHint().width(), before.width());
    EXPECT_EQ(text->accessibleName(), QStringLiteral("123456789"));
}

// Importance shows in the style sheet, so the test looks for the colour as text: QColor(244, 67,
// 54).name() is "#f44336" and QColor(255, 152, 0).name() is "#ff9800".
TEST(ButtonWidget, ImportanceAndIconOnlyTips) {
    Button high(QStringLiteral("配置服务器"), QStringLiteral("contentAdd"), Importance::High);
    EXPECT_EQ(high.importance(), Importance::High);
    EXPECT_FALSE(high.icon().isNull());
    EXPECT_TRUE(high.styleSheet().contains(CustomTheme::Color(QStringLiteral("primary")).name()));
    Button danger(QString(), QStringLiteral("delete"), Importance::Danger);
    EXPECT_TRUE(danger.styleSheet().contains(QColor(244, 67, 54).name()));
    Button warning(QString(), QStringLiteral("documentCreate"), Importance::Warning);
    EXPECT_TRUE(warning.styleSheet().contains(QColor(255, 152, 0).name()));
    Button low(QStringLiteral("节点"), QString(), Importance::Low);
    low.setLeadingAlignment(true);
    EXPECT_TRUE(low.styleSheet().contains(QStringLiteral("transparent")));
    EXPECT_TRUE(low.styleSheet().contains(QStringLiteral("text-align: left")));
    // Strong focus means that both Tab and a click can focus the button, so it can be used from
    // the keyboard.
    EXPECT_EQ(low.focusPolicy(), Qt::StrongFocus);
    // A text with its "&" escaped is read as shown.
    Button escaped(QStringLiteral("A&&B 节点"), QString(), Importance::Low);
    EXPECT_EQ(escaped.accessibleName(), QStringLiteral("A&B 节点"));

    // The button has no parent to delete it, so the unique_ptr owns it. With no text on it, the
    // tip has to serve as the accessible name too.
    std::unique_ptr<Button> icon(MakeIconButton(QStringLiteral("delete"), Importance::Danger, QStringLiteral("删除")));
    EXPECT_TRUE(icon->text().isEmpty());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("删除"));
    EXPECT_EQ(icon->accessibleName(), QStringLiteral("删除"));
}

TEST(AccordionWidget, AtMostOneSectionOpen) {
    Accordion accordion;
    accordion.append(QStringLiteral("甲"), new QWidget);
    accordion.append(QStringLiteral("乙"), new QWidget);
    // A child of a hidden parent is never visible, so the isVisible() checks on the details mean
    // something only once the accordion is shown.
    accordion.show();
    EXPECT_FALSE(accordion.isOpen(0));
    EXPECT_FALSE(accordion.isOpen(1));
    EXPECT_FALSE(accordion.detail(0)->isVisible());

    accordion.open(0);
    EXPECT_TRUE(accordion.isOpen(0));
    EXPECT_TRUE(accordion.detail(0)->isVisible());
    // Opening the second by its title (keyboard: Space on the focused title) closes the first.
    accordion.header(1)->setFocus();
    QTest::keyClick(accordion.header(1), Qt::Key_Space);
    EXPECT_TRUE(accordion.isOpen(1));
    EXPECT_FALSE(accordion.isOpen(0));
    EXPECT_FALSE(accordion.detail(0)->isVisible());
    // Clicking the title of the open section closes it, so having no section open is a valid
    // state.
    accordion.header(1)->click();
    EXPECT_FALSE(accordion.isOpen(1));
    EXPECT_FALSE(accordion.isOpen(0));

    // Replacing the sections: the old details go, the new ones start closed.
    QPointer<QWidget> old = accordion.detail(0);
    // The section is open when the list is cleared, so an open state left behind at index 0 would
    // show on the new section below.
    accordion.open(0);
    accordion.clear();
    EXPECT_EQ(accordion.count(), 0);
    // No event loop is running here to carry out deleteLater(), so the deferred deletions are
    // delivered by hand before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    accordion.append(QStringLiteral("丙"), new QWidget);
    EXPECT_FALSE(accordion.isOpen(0));
    EXPECT_EQ(accordion.header(0)->accessibleName(), QStringLiteral("丙"));
}

// Follows one form from empty to confirmed. Each field is made wrong while the other one is right,
// which shows that a single failing validator is enough to block the confirm button.
TEST(FormDialogWidget, ValidatorsKeepConfirmDisabledAndShowTheirMessage) {
    auto* dialog = new FormDialog(QStringLiteral("表单"), QStringLiteral("添加"), QStringLiteral("取消"));
    auto* name = new QLineEdit(dialog);
    auto* port = new QLineEdit(QStringLiteral("80"), dialog);
    dialog->addRow(QStringLiteral("名称"), name, InputValidateName(30));
    dialog->addRow(QStringLiteral("端口"), port, InputValidatePort());
    QSignalSpy confirmed(dialog, &FormDialog::confirmed);
    dialog->open();

    // Empty at first: confirm disabled, but no message before the operator typed.
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_EQ(dialog->errorText(name), QString());

    name->setText(QStringLiteral("_x"));
    EXPECT_EQ(dialog->errorText(name), QStringLiteral("以字母、数字或中文开头"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    name->setText(QStringLiteral("分组"));
    EXPECT_EQ(dialog->errorText(name), QString());
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    // The name is valid by now, so port 0 alone is what disables the button again.
    port->setText(QStringLiteral("0"));
    EXPECT_EQ(dialog->errorText(port), QStringLiteral("端口格式错误"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    // Enter does not confirm a rejected form.
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(confirmed.count(), 0);

    // A valid port lets the same key through: one confirmed signal, and the dialog closes. The
    // dialog is read after that, so closing must not destroy it on the spot.
    port->setText(QStringLiteral("8080"));
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(confirmed.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
}

// Busy is a second reason for a disabled confirm button, apart from the validators. With no rows
// in the form there is nothing to reject, so the button starts enabled.
TEST(FormDialogWidget, BusyDisablesConfirmAndShowsWork) {
    auto* dialog = new FormDialog(QStringLiteral("表单"), QStringLiteral("保存"), QStringLiteral("取消"));
    // With this off, a confirm leaves the dialog on screen, which gives its owner time to work and
    // to report before closing it.
    dialog->setCloseOnConfirm(false);
    QSignalSpy dismissed(dialog, &FormDialog::dismissed);
    dialog->open();
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    dialog->setBusy(true, QStringLiteral("工作中"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_TRUE(dialog->busyBar()->isVisible());
    dialog->setBusy(false);
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    EXPECT_FALSE(dialog->busyBar()->isVisible());
    dialog->confirmButton()->click();
    EXPECT_TRUE(dialog->isVisible());  // stays open: its owner closes it
    // Escape counts as a dismissal and closes the dialog even though confirming did not.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
}

// Opens the same question twice and presses a different button each time; the handler must get
// true for the first and false for the second, once each.
TEST(MessageDialogs, ConfirmationAnswers) {
    std::vector<bool> answers;
    for (const char* press : {"确定", "取消"}) {
        QDialog* dialog = ShowConfirm(
            QStringLiteral("操作"), QStringLiteral("确定?"), QStringLiteral("确定"), QStringLiteral("取消"),
            [&answers](bool yes) { answers.push_back(yes); }, nullptr);
        EXPECT_EQ(test::DialogMessage(dialog), QStringLiteral("确定?"));
        test::DialogButton(dialog, QString::fromUtf8(press))->click();
    }
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    test::WaitUntil([] { return test::CountTopLevel(QStringLiteral("confirmation")) == 0; });
}

// Keeps two things apart: what is chosen, and when the change handler runs. The changes list
// records each run, so its size shows which calls were silent.
TEST(SelectWidget, PlaceholderChoiceAndOptions) {
    QStringList changes;
    Select select({QStringLiteral("甲"), QStringLiteral("乙")}, [&changes](const QString& text) { changes << text; });
    EXPECT_EQ(select.placeholderText(), QStringLiteral("(Select one)"));
    EXPECT_EQ(select.currentIndex(), -1);
    EXPECT_EQ(select.selectedIndex(), -1);

    select.setSelected(QStringLiteral("乙"));
    select.setSelected(QStringLiteral("乙"));  // the same choice again runs nothing
    EXPECT_EQ(changes, QStringList{QStringLiteral("乙")});
    EXPECT_EQ(select.selectedIndex(), 1);

    // New options keep the choice, at its new position.
    select.setOptions({QStringLiteral("乙"), QStringLiteral("丙")});
    EXPECT_EQ(select.selected(), QStringLiteral("乙"));
    EXPECT_EQ(select.selectedIndex(), 0);
    EXPECT_EQ(select.currentIndex(), 0);
    // The chosen text is no longer on offer, so the index falls to -1. The handler does not run
    // for that, and changes still holds one entry.
    select.setOptions({QStringLiteral("丙")});
    EXPECT_EQ(select.selectedIndex(), -1);
    EXPECT_EQ(changes.size(), 1);
    // The lost choice comes back first among new options: choosing it is a new choice, and runs.
    select.setOptions({QStringLiteral("乙"), QStringLiteral("丙")});
    select.setSelected(QStringLiteral("乙"));
    EXPECT_EQ(changes, (QStringList{QStringLiteral("乙"), QStringLiteral("乙")}));
    select.setSelected(QStringLiteral("乙"));
    EXPECT_EQ(changes.size(), 2);
    // A choice put back without its handler.
    select.setSelectedSilently(QStringLiteral("丙"));
    EXPECT_EQ(select.selected(), QStringLiteral("丙"));
    EXPECT_EQ(select.currentIndex(), 1);
    EXPECT_EQ(changes.size(), 2);

    // Unlike Select, the entry holds free text, so text outside the options survives new ones. The
    // count of 2 shows that options are replaced and not added to.
    SelectEntry entry({QStringLiteral("A")});
    entry.setText(QStringLiteral("typed"));
    entry.setOptions({QStringLiteral("B"), QStringLiteral("C")});
    EXPECT_EQ(entry.text(), QStringLiteral("typed"));
    EXPECT_EQ(entry.count(), 2);
}

}  // namespace
}  // namespace stakeboard::ui
