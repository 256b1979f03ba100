#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QValueAxis>

#include <algorithm>
#include <iostream>
#include <set>
#include <stop_token>
#include <tuple>

#include <gtest/gtest.h>

#include "ui/dialogs/group_dialogs.h"
#include "ui/dialogs/peer_dialogs.h"
#include "ui/dialogs/server_dialog.h"
#include "ui/language.h"
#include "ui/main_window.h"
#include "ui/pages/page_container.h"
#include "ui/panels/names_dialogs.h"
#include "ui/widgets/button.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/text_object.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using test::TestAddress;
using test::WaitUntil;

// Whether `text` holds a character of Chinese writing: Han ideographs, CJK punctuation, kana, full-width
// forms (a "：" left in an English text is as Chinese as a "节点").
bool hasCjk(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        if (QChar::script(c) == QChar::Script_Han || (c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF00 && c <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

// One text of the window that is still Chinese.
struct Finding {
    QString area;
    QString widget;
    QString property;
    QString text;
};

// Walks widget trees and keeps every shown text that has Chinese in it once the outside texts (the test's
// own peer, group and address names, and the language names of the language choice, which are written in
// their own language) are taken out.
class TextWalk {
public:
    explicit TextWalk(QStringList outside) : outside_(std::move(outside)) {
        // Longest first, so that a name holding a shorter one is taken out whole.
        std::sort(outside_.begin(), outside_.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
    }

    // Walks `root` and all its children, shown or hidden (a hidden form or tip shows later). Pages replaced a
    // moment ago are deleted first, so that only what is on screen now is walked.
    void walk(QWidget* root, const QString& area) {
        QTest::qWait(1);
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : widgets) {
            visit(widget, area);
        }
    }

    const std::vector<Finding>& findings() const { return findings_; }

    // Prints the findings of `area` (all when empty) and returns how many there are.
    size_t report(const QString& area = {}) const {
        size_t count = 0;
        for (const Finding& f : findings_) {
            if (area.isEmpty() || f.area == area) {
                std::cout << "  Chinese in the English window: [" << f.area.toStdString() << "] "
                          << f.widget.toStdString() << " " << f.property.toStdString() << ": \"" << f.text.toStdString()
                          << "\"\n";
                ++count;
            }
        }
        return count;
    }

private:
    static QString nameOf(QWidget* widget) {
        QString path;
        for (QObject* o = widget; o != nullptr; o = o->parent()) {
            if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))) {
                path = path.isEmpty() ? o->objectName() : o->objectName() + QLatin1Char('/') + path;
                if (o != widget) {
                    break;  // the nearest named ancestor is enough to find it
                }
            }
        }
        return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('(') + path + QLatin1Char(')');
    }

    void check(QWidget* widget, const QString& area, const char* property, const QString& text) {
        QString rest = text;
        for (const QString& name : outside_) {
            rest.remove(name);
        }
        if (!hasCjk(rest)) {
            return;
        }
        const QString where = nameOf(widget);
        // A text found once is listed once, under the area it was first found in.
        const auto key = std::make_tuple(where, QString::fromLatin1(property), text);
        if (seen_.insert(key).second) {
            findings_.push_back({area, where, QString::fromLatin1(property), text});
        }
    }

    void visit(QWidget* widget, const QString& area) {
        if (widget->isWindow()) {
            check(widget, area, "windowTitle", widget->windowTitle());
        }
        check(widget, area, "toolTip", widget->toolTip());
        check(widget, area, "statusTip", widget->statusTip());
        check(widget, area, "whatsThis", widget->whatsThis());
        check(widget, area, "accessibleName", widget->accessibleName());
        check(widget, area, "accessibleDescription", widget->accessibleDescription());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            check(widget, area, "text", label->text());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            check(widget, area, "text", button->text());
        }
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            check(widget, area, "text", line->text());
            check(widget, area, "placeholderText", line->placeholderText());
        }
        if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
            check(widget, area, "text", edit->toPlainText());
            check(widget, area, "placeholderText", edit->placeholderText());
        }
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            check(widget, area, "text", edit->toPlainText());
            check(widget, area, "placeholderText", edit->placeholderText());
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            check(widget, area, "placeholderText", combo->placeholderText());
            check(widget, area, "currentText", combo->currentText());
            for (int i = 0; i < combo->count(); ++i) {
                check(widget, area, "item", combo->itemText(i));
            }
        }
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
            check(widget, area, "specialValueText", spin->specialValueText());
        }
        if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            check(widget, area, "title", group->title());
        }
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                check(widget, area, "tab", tabs->tabText(i));
                check(widget, area, "tabToolTip", tabs->tabToolTip(i));
            }
        }
        if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
            check(widget, area, "format", bar->format());
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view != nullptr && view->model() != nullptr) {
            const QAbstractItemModel* model = view->model();
            for (int c = 0; c < model->columnCount(); ++c) {
                check(widget, area, "header", model->headerData(c, Qt::Horizontal).toString());
            }
            for (int r = 0; r < model->rowCount(); ++r) {
                for (int c = 0; c < model->columnCount(); ++c) {
                    const QModelIndex index = model->index(r, c);
                    check(widget, area, "cell", model->data(index).toString());
                    check(widget, area, "cellToolTip", model->data(index, Qt::ToolTipRole).toString());
                }
            }
        }
        if (auto* text = qobject_cast<TextObject*>(widget)) {
            check(widget, area, "text", text->text());
        }
        if (auto* chart = qobject_cast<QChartView*>(widget); chart != nullptr && chart->chart() != nullptr) {
            check(widget, area, "chartTitle", chart->chart()->title());
            for (QAbstractAxis* axis : chart->chart()->axes()) {
                check(widget, area, "axisTitle", axis->titleText());
                if (auto* values = qobject_cast<QValueAxis*>(axis)) {
                    check(widget, area, "axisFormat", values->labelFormat());
                }
            }
            for (QLegendMarker* marker : chart->chart()->legend()->markers()) {
                check(widget, area, "legend", marker->label());
            }
        }
    }

    QStringList outside_;
    std::vector<Finding> findings_;
    std::set<std::tuple<QString, QString, QString>> seen_;
};

// The visible top-level widgets.
QSet<QWidget*> shownWindows() {
    QSet<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            shown.insert(widget);
        }
    }
    return shown;
}

// Names and addresses the test's own peers carry: outside text, shown as typed in any language.
const std::string PeerName = "玄武七号";
const std::string OtherPeerName = "白虎八号";
const std::string GroupName = "青龙组";
const std::string AccountName = "朱雀账户";
const std::string NameOfName = "麒麟";

// The window with the English translation installed: every page, the detail page with each panel open,
// and the dialogs, walked for texts still in Chinese. Each offending text is printed with its widget and the
// area it was found in.
class EnglishWindow : public test::DetailPageTest {
protected:
    void SetUp() override {
        test::DetailPageTest::SetUp();
        ASSERT_TRUE(InstallLanguage(UiLanguage::English));
        ASSERT_EQ(InstalledLanguage(), UiLanguage::English);
        addGroup(GroupName, true);
    }
    void TearDown() override {
        InstallLanguage(UiLanguage::Chinese);
        test::DetailPageTest::TearDown();
    }

    TextWalk walker() const {
        QStringList outside;
        for (const std::string& text :
             {PeerName, OtherPeerName, GroupName, AccountName, NameOfName, node_.endpoint(), other_.endpoint()}) {
            outside << QString::fromStdString(text);
        }
        outside << QStringLiteral("中文");  // the language choice names Chinese in Chinese
        return TextWalk(outside);
    }

    // A peer of the node `node_` whose wallet's first address (ordinary, position 0) lets all six panels show.
    std::shared_ptr<Peer> walletOfAll() {
        auto peer = addPeer(PeerName, node_.endpoint(), GroupName, true);
        setWallet(peer, {{AccountName, "OWN1", 0, 4, 2.5}, {"", "OWN2", 1, 1, 0}});
        addPeer(OtherPeerName, other_.endpoint());
        return peer;
    }

    // Runs `open`, then walks every top-level window that appeared, and closes them.
    void walkOpened(TextWalk& walk, const QString& area, const std::function<void()>& open, int waitMs = 2000) {
        const QSet<QWidget*> before = shownWindows();
        open();
        WaitUntil([&] { return shownWindows().size() > before.size(); }, waitMs);
        // Texts a dialog fills in once a background step has answered.
        QTest::qWait(50);
        for (QWidget* window : shownWindows()) {
            if (!before.contains(window)) {
                walk.walk(window, area);
                window->close();
            }
        }
        WaitUntil([&] { return shownWindows().size() <= before.size(); }, 1000);
    }

    test::WalletNode node_;
    test::WalletNode other_;
};

TEST_F(EnglishWindow, PagesAndMenuSpeakEnglish) {
    walletOfAll();
    TextWalk walk = walker();
    std::stop_source context;
    MainWindow window(context.get_token());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Management tool"));
    walk.walk(&window, QStringLiteral("home"));

    window.menuButton()->click();
    ASSERT_EQ(window.pageContainer()->page()->objectName(), QStringLiteral("menuPage"));
    walk.walk(&window, QStringLiteral("menu"));

    window.choosePage(QStringLiteral("节点"));
    window.refreshPage();
    EXPECT_EQ(window.titleText()->text(), QStringLiteral("Nodes"));
    walk.walk(&window, QStringLiteral("node list"));

    window.choosePage(QStringLiteral("分组"));
    walk.walk(&window, QStringLiteral("groups"));

    window.choosePage(QStringLiteral("事件"));
    EXPECT_EQ(window.titleText()->text(), QStringLiteral("Events"));
    auto* events = window.pageContainer()->page();
    ASSERT_EQ(events->objectName(), QStringLiteral("eventsPage"));
    // The state line once the first read is back (here: no store in this run).
    ASSERT_TRUE(
        test::WaitUntil([&] { return !events->findChild<QLabel*>(QStringLiteral("eventsState"))->text().isEmpty(); }));
    walk.walk(&window, QStringLiteral("events"));

    const size_t found = walk.report();
    EXPECT_EQ(found, 0u) << "texts still in Chinese on the pages (listed above)";
}

TEST_F(EnglishWindow, DetailPageWithEachPanelOpenSpeaksEnglish) {
    auto peer = walletOfAll();
    TextWalk walk = walker();
    ASSERT_NE(openPage(peer), nullptr);
    tick();
    ASSERT_EQ(accordion()->count(), 6);
    walk.walk(page_, QStringLiteral("detail page"));
    for (int i = 0; i < accordion()->count(); ++i) {
        accordion()->open(i);
        // Panels that ask their node for a list show it once it has answered.
        QTest::qWait(200);
        walk.walk(page_, QStringLiteral("detail page, panel ") + QString::number(i + 1));
    }
    const size_t found = walk.report();
    EXPECT_EQ(found, 0u) << "texts still in Chinese on the detail page (listed above)";
}

TEST_F(EnglishWindow, DialogsSpeakEnglish) {
    auto peer = walletOfAll();
    TextWalk walk = walker();
    build();
    QWidget* window = &host_;
    int groupPosition = 0;
    {
        std::lock_guard lock(registryLock);
        for (size_t i = 0; i < nodeManagement.PeerGroup.size(); ++i) {
            if (nodeManagement.PeerGroup[i]->Name == GroupName) {
                groupPosition = static_cast<int>(i);
            }
        }
    }
    walkOpened(walk, QStringLiteral("add node"), [&] { peerui::showAddPeerDialog(window, window, {}); });
    walkOpened(walk, QStringLiteral("edit node"), [&] { peerui::showEditPeerDialog(window, peer, window, {}); });
    walkOpened(walk, QStringLiteral("remove node"),
               [&] { peerui::showRemovePeerDialog(window, peer, window, {}, {}); });
    walkOpened(walk, QStringLiteral("add group"), [&] { showAddGroupDialog(window, window, {}); });
    walkOpened(walk, QStringLiteral("edit group"), [&] { showEditGroupDialog(window, groupPosition, window, {}); });
    walkOpened(walk, QStringLiteral("remove group"), [&] { showRemoveGroupDialog(window, groupPosition, window, {}); });
    walkOpened(walk, QStringLiteral("server"), [&] { showEditServerDialog(window, window, {}); });
    walkOpened(walk, QStringLiteral("choose groups"), [&] {
        if (auto* choose = container_->page()->findChild<QPushButton*>(QStringLiteral("chooseGroups"))) {
            choose->click();
        }
    });
    walkOpened(walk, QStringLiteral("new address"), [&] { peerui::showNewAddrDialog(window, peer); });

    rpc::Nameinfo info;
    info.Name = NameOfName;
    info.Owner = "OWN1";
    info.NetIds = {"n1"};
    info.AddrCoins = {"OWN1"};
    info.Height = 900;
    info.NameOfValidity = 1000;
    info.Deposit = 100000000;
    walkOpened(walk, QStringLiteral("renew name"), [&] { panels::showNamesDismissDialog(window, peer, info); });
    node_.setReply("findname", R"({"code":2000,"result":{"Name":"麒麟","Owner":"OWN1","NetIds":["n1"],)"
                               R"("AddrCoins":["OWN1"],"Height":900,"NameOfValidity":1000,"Deposit":100000000}})");
    walkOpened(walk, QStringLiteral("name"),
               [&] { panels::showNamesDialog(window, peer, QString::fromStdString(NameOfName), nullptr); });

    // The panels' dialogs: each button of each panel pressed with the panel as it opens (empty forms give
    // the refusals, the rest the confirmations and outcomes), and what it opened walked and closed.
    ASSERT_NE(openPage(peer), nullptr);
    tick();
    for (int i = 0; i < accordion()->count(); ++i) {
        accordion()->open(i);
        QTest::qWait(200);
        QWidget* panel = accordion()->detail(i);
        const QString area = QStringLiteral("panel %1 (%2) dialogs").arg(QString::number(i + 1), panel->objectName());
        for (const QPointer<QPushButton> button : panel->findChildren<QPushButton*>()) {
            if (button && button->isVisible() && button->isEnabled()) {
                walkOpened(
                    walk, area, [&] { button->click(); }, 500);
            }
        }
        walk.walk(panel, area);
        if (accordion()->detail(i) == nullptr) {
            break;
        }
    }
    const size_t found = walk.report();
    EXPECT_EQ(found, 0u) << "texts still in Chinese in the dialogs (listed above)";
}

// The same window in Chinese when no translator is installed: the walk finds the source texts, so the
// walks above are able to fail.
TEST_F(EnglishWindow, WalkFindsTheChineseSourceTexts) {
    InstallLanguage(UiLanguage::Chinese);
    walletOfAll();
    TextWalk walk = walker();
    std::stop_source context;
    MainWindow window(context.get_token());
    window.show();
    window.menuButton()->click();
    walk.walk(&window, QStringLiteral("menu"));
    const auto& findings = walk.findings();
    const auto has = [&](const char* property, const QString& text) {
        return std::any_of(findings.begin(), findings.end(),
                           [&](const Finding& f) { return f.property == QLatin1String(property) && f.text == text; });
    };
    EXPECT_TRUE(has("windowTitle", QStringLiteral("管理工具")));
    EXPECT_TRUE(has("toolTip", QStringLiteral("菜单")));
    EXPECT_TRUE(has("text", QStringLiteral("全网数据")));
    // Outside texts and the language names are no findings.
    EXPECT_FALSE(has("item", QStringLiteral("中文")));
    EXPECT_TRUE(hasCjk(QStringLiteral("a：b")));
    EXPECT_FALSE(hasCjk(QStringLiteral("Node \"a\" — 1,000 (≈2)")));
}

}  // namespace
}  // namespace stakeboard::ui
