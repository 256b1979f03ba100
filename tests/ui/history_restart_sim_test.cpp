// The lasting record across a restart, against the simulated network with the real status poller: a first
// run of the window (its store, the operator switching a node on and sending a transfer) and a second on the
// same data folder, with nothing carried over in memory, where the detail chart, the node's list and the
// events page show what the first run recorded.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "app/history_wiring.h"
#include "poll/peer_history.h"
#include "poll/status_poller.h"
#include "sim_test_support.h"
#include "ui/models/history_store.h"
#include "ui/pages/events_page.h"
#include "ui/pages/peer_history_box.h"
#include "ui/panels/transfer_panel.h"
#include "ui/widgets/history_chart.h"
#include "ui/widgets/select.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

class HistoryRestartAgainstSimulator : public test::DetailPageTest {
protected:
    store::StoreOptions storeOptions() const {
        store::StoreOptions options;
        options.directory = data_.path();
        options.fileName = app::ConsoleStoreFile;
        return options;
    }

    static QStringList column(QTableWidget* table, int at) {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row) {
            texts << (table->item(row, at) != nullptr ? table->item(row, at)->text() : QString());
        }
        return texts;
    }

    test::TempDir data_;
};

TEST_F(HistoryRestartAgainstSimulator, ChartEventsAndOperationsSurviveARestart) {
    sim::test::RunningSim network(1);
    ASSERT_TRUE(network.started());
    const std::vector<rpc::RespListAccounts> accounts = network.Accounts(0);
    ASSERT_GE(accounts.size(), 2u);
    const std::string endpoint = sim::test::Endpoint(network.options().basePort);
    auto peer = addPeer("模拟节点0", endpoint);
    {
        std::lock_guard lock(registryLock);
        peer->RpcUser = network.options().rpcUser;
        peer->RpcPwd = network.options().rpcPassword;
    }

    // The first run: the operator switches the node on from its card and sends one transfer.
    {
        app::HistoryWiring history(storeOptions());
        SetHistoryStore(&history.store());
        std::jthread poller([](std::stop_token stop) { peer::Run(stop); });
        build();
        cardOf(endpoint).actived->click();
        const uint64_t passes = peer::FleetHistory().Passes();
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::lock_guard lock(registryLock);
                return peer->PeerData->Online && peer->PeerData->AddressNameListOut.size() == accounts.size();
            },
            20000));
        ASSERT_NE(openPage(peer), nullptr);
        tick();
        auto* transfer = section<panels::TransferPanel>(QStringLiteral("转账"));
        ASSERT_NE(transfer, nullptr);
        accordion()->open(0);
        transfer->recipient()->setCurrentIndex(0);
        transfer->amount()->setText(QStringLiteral("1"));
        transfer->password()->setText(QString::fromStdString(network.WalletPassword()));
        transfer->confirmButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return !transfer->tip()->text().isEmpty(); }));
        ASSERT_TRUE(transfer->tip()->text().startsWith(QStringLiteral("转账成功!")))
            << transfer->tip()->text().toStdString();
        // Two history passes with the node on: the first at once, the next ten seconds on.
        ASSERT_TRUE(WaitUntil([&] { return peer::FleetHistory().Passes() >= passes + 2; }, 25000));
        poller.request_stop();
        poller.join();
        build();
        SetHistoryStore(nullptr);
    }
    // A new process knows nothing but the file.
    peer::FleetHistory().Clear();

    app::HistoryWiring history(storeOptions());
    SetHistoryStore(&history.store());
    ASSERT_TRUE(history.store().flush());
    ASSERT_NE(openPage(peer), nullptr);
    auto* box = container_->page()->findChild<PeerHistoryBox*>(QStringLiteral("peerHistory"));
    ASSERT_NE(box, nullptr);
    // Thirty minutes is the ring's, empty in the new run; six hours come from the store.
    const int before = box->readsApplied();
    box->rangeSelect()->setSelected(QStringLiteral("6小时"));
    ASSERT_TRUE(WaitUntil([&] { return box->readsApplied() > before; }));
    EXPECT_FALSE(box->chart()->live());
    EXPECT_GE(box->chart()->sampleCount(), 2);
    EXPECT_EQ(box->chart()->span(), std::chrono::hours(6));
    const QStringList kinds = column(box->list(), 1);
    EXPECT_TRUE(kinds.contains(QStringLiteral("钱包操作"))) << kinds.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("节点变更"))) << kinds.join(QLatin1Char('|')).toStdString();
    const QStringList texts = column(box->list(), 2);
    EXPECT_TRUE(texts.filter(QStringLiteral("transfer 从 ")).size() == 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("成功：转账成功!")).size() == 1)
        << texts.join(QLatin1Char('|')).toStdString();
    build();

    EventsPage events(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return events.readsApplied() > 0; }));
    const QStringList fleetKinds = column(events.table(), 2);
    // Started, stopped, started again; the switch; the transfer.
    EXPECT_EQ(fleetKinds.count(QStringLiteral("控制台")), 3) << fleetKinds.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fleetKinds.count(QStringLiteral("节点变更")), 1);
    EXPECT_EQ(fleetKinds.count(QStringLiteral("钱包操作")), 1);
    EXPECT_EQ(column(events.table(), 1).count(QStringLiteral("模拟节点0")), 2);
    SetHistoryStore(nullptr);
}

}  // namespace
}  // namespace stakeboard::ui
