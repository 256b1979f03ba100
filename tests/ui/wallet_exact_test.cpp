// The wallet sends what the operator sees and typed: a wheel turned over a control without focus changes
// nothing, a typed recipient stays as typed, amounts travel as exact base units, the chosen address is held
// by its address, and the address select stays locked while any operation is out.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "poll/status_poller.h"
#include "ui/panels/multisign_panel.h"
#include "ui/panels/names_panel.h"
#include "ui/panels/transfer_panel.h"
#include "ui/panels/witness_panel.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using panels::TransferPanel;
using test::Coin;
using test::WaitUntil;

// One notch of a mouse wheel, turned down over the middle of `widget`, delivered as Qt delivers one from the
// mouse: to the widget, then up its parents while it is ignored (Qt does not pass on a wheel event a program
// sends itself, so the walk is done here). The widget that took it, or null.
QWidget* turnWheel(QWidget* widget) {
    const QPoint spot = widget->mapToGlobal(widget->rect().center());
    for (QWidget* target = widget; target != nullptr; target = target->isWindow() ? nullptr : target->parentWidget()) {
        QWheelEvent wheel(QPointF(target->mapFromGlobal(spot)), QPointF(spot), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        if (wheel.isAccepted()) {
            return target;
        }
    }
    return nullptr;
}

// Gives `widget` the keyboard focus, as a click or Tab would.
bool focusOn(QWidget* widget) {
    widget->window()->activateWindow();
    QApplication::setActiveWindow(widget->window());
    widget->setFocus(Qt::TabFocusReason);
    return widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget());
}

// Every select, select-entry and slider under `root` (scroll bars are no sliders here).
QList<QWidget*> wheelTargets(QWidget* root) {
    QList<QWidget*> found;
    for (QComboBox* combo : root->findChildren<QComboBox*>()) {
        found << combo;
    }
    for (QSlider* slider : root->findChildren<QSlider*>()) {
        found << slider;
    }
    return found;
}

QString describe(QWidget* widget) {
    QString text = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
    for (QWidget* panel = widget->parentWidget(); panel != nullptr; panel = panel->parentWidget()) {
        if (qobject_cast<panels::OperationPanel*>(panel) != nullptr) {
            return text + QStringLiteral(" in ") + panel->objectName();
        }
    }
    return text;
}

// What every control under `root` shows, and a count of the changes they signal.
class ControlWatch {
public:
    explicit ControlWatch(QWidget* root) : root_(root) {
        for (QWidget* widget : wheelTargets(root)) {
            if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                QObject::connect(combo, &QComboBox::currentIndexChanged, [this] { ++changes; });
                QObject::connect(combo, &QComboBox::editTextChanged, [this] { ++changes; });
            } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
                QObject::connect(slider, &QSlider::valueChanged, [this] { ++changes; });
            }
        }
    }
    QStringList state() const {
        QStringList shown;
        for (QWidget* widget : wheelTargets(root_)) {
            if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                shown << QString::number(combo->currentIndex()) + combo->currentText();
            } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
                shown << QString::number(slider->value());
            }
        }
        return shown;
    }

    int changes = 0;

private:
    QWidget* root_;
};

class WalletExactTest : public test::DetailPageTest {
protected:
    // The page of an ordinary first address A (all six sections) with two more addresses.
    QWidget* openWallet(const std::string& endpoint) {
        peer_ = walletPeer(endpoint, {{"主账户", "A", 0, 4}, {"alpha", "Vaaa111", 1, 4}, {"", "Vaabc", 2, 4}});
        QWidget* page = openPage(peer_);
        tick();
        // The panels of the first build, dropped by the first choice, are gone before the test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page;
    }

    int sectionOf(QWidget* widget) const {
        Accordion* sections = accordion();
        for (int i = 0; i < sections->count(); ++i) {
            if (sections->detail(i)->isAncestorOf(widget)) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(WalletExactTest, WheelMovesAControlOnlyWhileItHasTheFocus) {
    QWidget* page = openWallet("127.0.0.1:1301");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(addressSelect()->selected(), QStringLiteral("主账户   A"));
    const QList<QWidget*> targets = wheelTargets(page);
    // The address select, and in the panels: the recipient and the freeze unit, three operation selects with
    // their sliders, the witness and community-node entries, the names' two selects and the multi-signature
    // operation.
    ASSERT_GE(targets.size(), 12);

    // Without the focus: nothing moves and no handler runs, whatever the wheel passes over.
    auto* parking = child<QPushButton>("copyBtn");
    ASSERT_TRUE(focusOn(parking));
    ControlWatch watch(page);
    const QStringList before = watch.state();
    for (QWidget* target : targets) {
        turnWheel(target);
        EXPECT_EQ(watch.changes, 0) << describe(target).toStdString();
        EXPECT_EQ(watch.state(), before) << describe(target).toStdString();
    }
    EXPECT_EQ(defaultAddress(peer_), "A");
    EXPECT_EQ(sectionTitles().size(), 6);

    // Instead the wheel scrolls the page under the pointer.
    container_->resize(700, 300);  // the page area, short enough that the page scrolls
    accordion()->open(0);
    QApplication::processEvents();
    QScrollArea* scroll = nullptr;  // the page's own, around the address select
    for (QWidget* up = addressSelect(); up != nullptr && scroll == nullptr; up = up->parentWidget()) {
        scroll = qobject_cast<QScrollArea*>(up);
    }
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0 && bar->pageStep() > 0; }));
    const int top = bar->value();
    QWidget* taker = turnWheel(addressSelect());
    EXPECT_GT(bar->value(), top) << (taker ? describe(taker).toStdString() : std::string("none"));
    EXPECT_EQ(addressSelect()->selected(), QStringLiteral("主账户   A"));

    // Focused, each control on show that has somewhere to move moves (arrow keys too, for the freeze unit).
    int moved = 0;
    for (QWidget* target : wheelTargets(accordion())) {
        const int section = sectionOf(target);
        ASSERT_GE(section, 0) << describe(target).toStdString();
        accordion()->open(section);
        QApplication::processEvents();
        auto* combo = qobject_cast<QComboBox*>(target);
        if (!target->isVisible() || !target->isEnabled() || (combo != nullptr && combo->count() < 2)) {
            continue;
        }
        if (auto* slider = qobject_cast<QSlider*>(target)) {
            slider->setValue(50);  // room to move either way
        }
        ASSERT_TRUE(focusOn(target)) << describe(target).toStdString();
        const int changes = watch.changes;
        turnWheel(target);
        EXPECT_GT(watch.changes, changes) << describe(target).toStdString();
        ++moved;
    }
    // The recipient, the freeze unit, three operation selects and the names' mode, two sliders.
    EXPECT_GE(moved, 8);
    auto* transfer = section<TransferPanel>(QStringLiteral("转账"));
    accordion()->open(0);
    ASSERT_TRUE(focusOn(transfer->frozenTimeSelect()));
    transfer->frozenTimeSelect()->setSelected(QStringLiteral("分钟"));
    QTest::keyClick(transfer->frozenTimeSelect(), Qt::Key_Down);
    EXPECT_EQ(transfer->frozenTimeSelect()->selected(), QStringLiteral("小时"));

    // The address select too: focused, the wheel chooses the next address.
    ASSERT_TRUE(focusOn(addressSelect()));
    turnWheel(addressSelect());
    EXPECT_EQ(addressSelect()->selected(), QStringLiteral("alpha   Vaaa111"));
    EXPECT_EQ(defaultAddress(peer_), "Vaaa111");
}

TEST_F(WalletExactTest, TypedRecipientStaysAsTyped) {
    test::WalletNode node;
    node.setReply("sendtoaddress", R"({"code":2000,"result":{"G":10000000,"Vot":[]}})");
    ASSERT_NE(openWallet(node.endpoint()), nullptr);
    auto* panel = section<TransferPanel>(QStringLiteral("转账"));
    ASSERT_NE(panel, nullptr);
    accordion()->open(0);
    ASSERT_EQ(panel->recipient()->options(), (QStringList{QStringLiteral("alpha   Vaaa111"), QStringLiteral("Vaabc")}));
    struct Case {
        const char* typed;
        bool pasted;
        const char* shown;  // in the field and in the request
    };
    const Case cases[] = {
        {"Va", false, "Va"},                            // a prefix of both labels
        {"alp", false, "alp"},                          // a prefix of a named label
        {"ALPHA   VAAA111", false, "ALPHA   VAAA111"},  // a label in other case
        {"alpha   Vaaa111", false, "Vaaa111"},          // exactly a label: its address
        {"alpha   Vaaa111", true, "alpha   Vaaa111"},   // pasted: left as it is
    };
    for (const Case& c : cases) {
        panel->recipient()->setText(QString());
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.typed));
            panel->findChild<QPushButton*>(QStringLiteral("pasteBtn"))->click();
        } else {
            ASSERT_TRUE(focusOn(panel->recipient()->lineEdit()));
            QTest::keyClicks(panel->recipient()->lineEdit(), QString::fromUtf8(c.typed));
            QTest::keyClick(panel->recipient()->lineEdit(), Qt::Key_Return);
        }
        EXPECT_EQ(panel->recipient()->text(), QString::fromUtf8(c.shown)) << c.typed;
        const size_t sent = node.bodies("sendtoaddress").size();
        panel->amount()->setText(QStringLiteral("1"));
        panel->password()->setText(QStringLiteral("pw"));
        panel->confirmButton()->click();
        ASSERT_TRUE(
            WaitUntil([&] { return node.bodies("sendtoaddress").size() == sent + 1 && !panel->transactionRunning(); }));
        EXPECT_NE(node.bodies("sendtoaddress").back().find(std::string(R"("address":")") + c.shown + "\","),
                  std::string::npos)
            << node.bodies("sendtoaddress").back();
    }
}

TEST_F(WalletExactTest, AmountsAndFeesTravelAsExactBaseUnits) {
    test::WalletNode node;
    node.setReply("sendtoaddress", R"({"code":2000,"result":{"G":10000000,"Vot":[]}})");
    peer_ = walletPeer(node.endpoint(), {{"主账户", "A", 0, 4}, {"b", "B", 1, 4}});
    {
        std::lock_guard lock(registryLock);
        peer_->PeerData->WitnessPeerMiningDeposit = 1000012345678;  // 10000.12345678 coins
        peer_->PeerData->NameDepositMin = 29000000;                 // 0.29 coins
    }
    ASSERT_NE(openPage(peer_), nullptr);
    tick();

    auto* transfer = section<TransferPanel>(QStringLiteral("转账"));
    transfer->recipient()->setText(QStringLiteral("B"));
    transfer->amount()->setText(QStringLiteral("0.29"));
    transfer->password()->setText(QStringLiteral("pw"));
    transfer->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !transfer->tip()->text().isEmpty(); }));
    EXPECT_EQ(node.bodies("sendtoaddress").back(),
              R"({"method":"sendtoaddress","params":{"address":"B","amount":29000000,"changeaddress":"A",)"
              R"("frozen_height":7,"gas":10000000,"pwd":"pw","srcaddress":"A"}})");
    EXPECT_EQ(transfer->tip()->text(), QStringLiteral("转账成功!使用手续费:0.1,转账数量:0.29,冻结高度:0"));

    // The witness deposit sends the node's threshold exactly as the label shows it.
    auto* witness = section<panels::WitnessPanel>(QStringLiteral("见证人"));
    EXPECT_EQ(witness->amount()->text(), QStringLiteral("10000.12345678"));
    witness->payload()->setText(QStringLiteral("w"));
    witness->gas()->setText(QStringLiteral("1.1"));
    witness->password()->setText(QStringLiteral("pw"));
    witness->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !witness->tip()->text().isEmpty(); }));
    EXPECT_EQ(node.bodies("depositin").back(),
              R"({"method":"depositin","params":{"amount":1000012345678,"gas":110000000,"payload":"w","pwd":"pw",)"
              R"("rate":0}})");

    auto* names = section<panels::NamesPanel>(QStringLiteral("域名(身份标识)"));
    names->typeSelect()->setSelected(panels::NamesRegisterMode);
    EXPECT_EQ(names->amountLabel()->text(), QStringLiteral("0.29"));
    names->addrEntry()->setText(QStringLiteral("A"));
    names->itemNameEntry()->setText(QStringLiteral("vorn"));
    names->itemGas()->setText(QStringLiteral("0.00000001"));
    names->itemPwd()->setText(QStringLiteral("pw"));
    names->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !names->tip()->text().isEmpty(); }));
    EXPECT_EQ(node.bodies("namesinreg").back(),
              R"({"method":"namesinreg","params":{"addrcoins":[],"address":"A","amount":29000000,"gas":1,)"
              R"("name":"vorn","netids":[],"pwd":"pw"}})");

    // Refused in the tip, and nothing sent: a tenth of a base unit, and past 2^64 - 1 units.
    const std::pair<const char*, const char*> refused[] = {
        {"0.000000001", "金额最多 8 位小数"},
        {"184467440737.09551616", "金额超出了范围"},
    };
    const size_t sent = node.bodies("sendtoaddress").size();
    for (const auto& [amount, tip] : refused) {
        transfer->amount()->setText(QString::fromUtf8(amount));
        transfer->confirmButton()->click();
        EXPECT_EQ(transfer->tip()->text(), QString::fromUtf8(tip));
    }
    transfer->amount()->setText(QStringLiteral("1"));
    transfer->gas()->setText(QStringLiteral("0.123456789"));
    transfer->confirmButton()->click();
    EXPECT_EQ(transfer->tip()->text(), QStringLiteral("燃料费最多 8 位小数"));
    QApplication::processEvents();
    EXPECT_EQ(node.bodies("sendtoaddress").size(), sent);
}

TEST_F(WalletExactTest, ADepositSendsTheThresholdItsLabelShows) {
    test::WalletNode node;
    peer_ = walletPeer(node.endpoint(), {{"主账户", "A", 0, 4}});
    ASSERT_NE(openPage(peer_), nullptr);
    tick();
    auto* witness = section<panels::WitnessPanel>(QStringLiteral("见证人"));
    ASSERT_EQ(witness->amount()->text(), QStringLiteral("10000"));

    // The node asks for more: the label follows on the next tick, and the deposit sends what it shows.
    {
        std::lock_guard lock(registryLock);
        peer_->PeerData->WitnessPeerMiningDeposit = 20000 * Coin;
    }
    tick();
    EXPECT_EQ(witness->amount()->text(), QStringLiteral("20000"));
    witness->password()->setText(QStringLiteral("pw"));
    witness->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !witness->transactionRunning(); }));
    EXPECT_NE(node.bodies("depositin").back().find(R"("amount":2000000000000,)"), std::string::npos);
}

// The node lists its accounts in another order between two polls: the page keeps the chosen address and its
// label, and a transfer confirmed afterwards leaves from that address.
TEST_F(WalletExactTest, ChosenAddressSurvivesANodeThatReordersItsAccounts) {
    const std::string first = R"({"code":2000,"result":[{"Name":"a","AddrCoin":"VA","Value":100000000,"Type":4},)"
                              R"({"Name":"b","AddrCoin":"VB","Value":200000000,"Type":4}]})";
    const std::string swapped = R"({"code":2000,"result":[{"Name":"b","AddrCoin":"VB","Value":200000000,"Type":4},)"
                                R"({"Name":"a","AddrCoin":"VA","Value":100000000,"Type":4}]})";
    test::WalletNode node;
    node.setReply("getinfo", test::NodeInfo);
    node.setReply("listaccounts", first);
    node.setReply("sendtoaddress", R"({"code":2000,"result":{"G":10000000,"Vot":[]}})");
    peer_ = addPeer("节点", node.endpoint(), std::string(DefaultGroupName), true);
    ASSERT_NE(openPage(peer_), nullptr);

    std::stop_source stop;
    std::jthread poller([&](std::stop_token) { peer::Run(stop.get_token()); });
    ASSERT_TRUE(WaitUntil([&] {
        tick();
        return addressSelect()->selected() == QStringLiteral("a   VA");
    }));
    addressSelect()->setSelected(QStringLiteral("b   VB"));
    ASSERT_EQ(defaultAddress(peer_), "VB");

    node.setReply("listaccounts", swapped);
    const auto listsFirst = [&](const char* address) {
        std::lock_guard lock(registryLock);
        return !peer_->PeerData->Addresses.empty() && peer_->PeerData->Addresses.front()->Address == address;
    };
    ASSERT_TRUE(WaitUntil([&] {
        tick();
        return listsFirst("VB");
    }));
    tick();
    tick();
    EXPECT_EQ(addressSelect()->selected(), QStringLiteral("b   VB"));
    EXPECT_EQ(addressSelect()->options(), (QStringList{QStringLiteral("b   VB"), QStringLiteral("a   VA")}));
    EXPECT_EQ(defaultAddress(peer_), "VB");
    EXPECT_EQ(child<TextObject>("balanceText")->text(), QStringLiteral("可用余额: 2"));

    auto* transfer = section<TransferPanel>(QStringLiteral("转账"));
    transfer->recipient()->setText(QStringLiteral("VX"));
    transfer->amount()->setText(QStringLiteral("1"));
    transfer->password()->setText(QStringLiteral("pw"));
    transfer->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !node.bodies("sendtoaddress").empty(); }));
    EXPECT_NE(node.bodies("sendtoaddress").back().find(R"("srcaddress":"VB")"), std::string::npos);
    stop.request_stop();
}

TEST_F(WalletExactTest, AddressSelectStaysLockedUntilTheLastOperationEnds) {
    test::WalletNode node;
    node.setDelay("createmultsign", 1500);
    node.setReply("sendtoaddress", R"({"code":2000,"result":{"G":10000000,"Vot":[]}})");
    ASSERT_NE(openWallet(node.endpoint()), nullptr);
    auto* multisign = section<panels::MultSignPanel>(QStringLiteral("多签账户"));
    auto* transfer = section<TransferPanel>(QStringLiteral("转账"));
    ASSERT_TRUE(WaitUntil([&] { return multisign->confirmButton()->isEnabled(); }));

    const QList<QLineEdit*> keys = multisign->findChildren<QLineEdit*>(QStringLiteral("addressEntry"));
    ASSERT_GE(keys.size(), 2);
    keys[0]->setText(QStringLiteral("k1"));
    keys[1]->setText(QStringLiteral("k2"));
    multisign->confirmButton()->click();  // slow
    transfer->recipient()->setText(QStringLiteral("Vaabc"));
    transfer->amount()->setText(QStringLiteral("1"));
    transfer->confirmButton()->click();  // quick
    EXPECT_FALSE(addressSelect()->isEnabled());

    ASSERT_TRUE(WaitUntil([&] { return !transfer->transactionRunning(); }));
    ASSERT_TRUE(multisign->transactionRunning());
    EXPECT_FALSE(addressSelect()->isEnabled());
    tick();  // a refresh meanwhile does not open it either
    EXPECT_FALSE(addressSelect()->isEnabled());

    ASSERT_TRUE(WaitUntil([&] { return !multisign->transactionRunning(); }));
    EXPECT_TRUE(addressSelect()->isEnabled());
}

}  // namespace
}  // namespace stakeboard::ui
