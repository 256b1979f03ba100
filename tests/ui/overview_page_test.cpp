/*
 * Drives the overview page and its server dialog through real widgets and checks the figures
 * shown, the entry validation and the endpoint that ends up stored. The fixture keeps one page in
 * a PageContainer, and its helpers read the two stores apart: memory under registryLock, the file
 * after pending saves have settled. A test that needs a stored endpoint writes it before
 * openDialog(), so that the dialog opens with it. The network side is local: a statistics server
 * with figures, servers with bad answers, an unused port and a raw server that stays silent.
 */
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/all_network.h"
#include "core/registry.h"
#include "poll/stats_poller.h"
#include "rpc/stats_client.h"
#include "support/fake_node.h"
#include "ui/dialogs/server_dialog.h"
#include "ui/helpers/outside_text.h"
#include "ui/main_window.h"
#include "ui/widgets/text_object.h"
#include "ui/pages/overview_page.h"
#include "ui/pages/page_container.h"
#include "ui/widgets/select.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

class OverviewTest : public test::UiTest {
protected:
    void SetUp() override {
        test::UiTest::SetUp();
        container_ = new PageContainer(&host_);
        host_.resize(600, 700);
        host_.show();
    }

    // Stores `endpoint` as the statistics server, in memory and in the file.
    void storeEndpoint(const std::string& endpoint) {
        auto all = std::make_shared<AllNetworkData>();
        all->L1->Endpoint = endpoint;
        // ASSERT_TRUE leaves only this helper, not the calling test: a failed store marks the test
        // as failed, but its next lines still run.
        ASSERT_TRUE(ServerUpdate(all));
    }
    std::string memoryEndpoint() {
        std::lock_guard lock(registryLock);
        // The string is copied into the return value before the guard is destroyed, so the copy is
        // made under the lock.
        return nodeManagement.AllNetwork->L1->Endpoint;
    }
    // What the file holds once the saves asked for so far have run (the dialog closes before its save).
    std::string fileEndpoint() {
        test::SettleSaves();
        const Result<NodeManagement> loaded = DecodeNodeManagement(test::ReadTextFile(configFile()));
        // A file that cannot be decoded gives a text no endpoint can equal, so the caller's
        // comparison fails with a readable value instead of reading a failed result.
        return loaded ? loaded->AllNetwork->L1->Endpoint : std::string("<unreadable>");
    }
    // The five figures of the overview page `container` shows.
    QStringList figureTexts(PageContainer* container = nullptr) {
        // Without an argument the fixture's own container is read; the live test passes the main
        // window's. The cast gives null both for a missing page and for a page of another type.
        auto* page = qobject_cast<OverviewPage*>((container != nullptr ? container : container_)->page());
        if (page == nullptr) {
            return {};
        }
        // The order is fixed: balance, witnesses, community, light, pledge. Tests compare the
        // whole list and pick figures by index, so value(1) is the witness count.
        return {page->balanceText()->text(), page->witnessText()->text(), page->communityText()->text(),
                page->lightText()->text(), page->pledgeText()->text()};
    }
    void showPage() { container_->SetPage(new OverviewPage(&host_)); }
    // Takes the operator's way in: a new page, a click on its configure button, then a search
    // among the top-level windows by object name. Callers compare the result with null before they
    // use it.
    ServerDialog* openDialog() {
        showPage();
        auto* configure = container_->page()->findChild<QPushButton*>(QStringLiteral("configureServer"));
        EXPECT_NE(configure, nullptr);
        configure->click();
        return test::FindTopLevel<ServerDialog>(QStringLiteral("serverDialog"));
    }

    QWidget host_;
    // Created with host_ as its parent, so Qt deletes it together with host_ and the fixture never
    // does.
    PageContainer* container_ = nullptr;
};

TEST_F(OverviewTest, ShowsFiveRowsInTheL1Card) {
    showPage();
    QWidget* page = container_->page();
    ASSERT_NE(page, nullptr);
    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        // Labels without text are left out. The captions are then looked up one by one, so further
        // labels or another order do not fail the test.
        if (!label->text().isEmpty()) {
            labels << label->text();
        }
    }
    for (const char* expected :
         {"L1数据", "Vorn流通供应量: ", "见证人总数: ", "社区节点总数: ", "轻节点总数: ", "L1质押总数: "}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(expected))) << expected;
    }
    // Before any fetch every figure reads 0, in bold green.
    EXPECT_EQ(figureTexts(), QStringList(5, QStringLiteral("0")));
    auto* overview = qobject_cast<OverviewPage*>(page);
    // Colour is sampled on the first figure and weight on the last, not both on all five.
    EXPECT_EQ(overview->balanceText()->colour(), QColor(139, 195, 74, 255));
    EXPECT_TRUE(overview->pledgeText()->isBold());
    auto* configure = page->findChild<QPushButton*>(QStringLiteral("configureServer"));
    ASSERT_NE(configure, nullptr);
    EXPECT_EQ(configure->text(), QStringLiteral("配置服务器"));
}

// The real poller against a fake statistics server, the real window's refresh loop on screen.
TEST_F(OverviewTest, LiveFiguresFromTheStatisticsServer) {
    test::StatsServer server(test::SampleFigures);
    storeEndpoint(server.endpoint());
    std::stop_source context;
    MainWindow window(context.get_token());
    window.show();
    PageContainer* shown = window.pageContainer();
    EXPECT_EQ(figureTexts(shown), QStringList(5, QStringLiteral("0")));

    // Run() gets the token of `context`, not the jthread's own, so the stop request made by the
    // jthread's destructor does not reach it. As the last of these objects, `poller` is joined
    // before the window and the server go. The checks up to request_stop() are EXPECTs for that
    // reason: an early return would skip the stop and could leave the join waiting.
    std::jthread poller([token = context.get_token()] { allnetwork::Run(token); });
    // value(0) gives an empty string when figureTexts() returns an empty list, so polling is
    // harmless while no overview page is shown.
    EXPECT_TRUE(WaitUntil([&] { return figureTexts(shown).value(0) == QStringLiteral("2.5"); }, 5000));
    EXPECT_EQ(figureTexts(shown), (QStringList{"2.5", "21", "5", "40", "1"}));

    // A page chosen again is a new page, and it follows.
    QWidget* before = shown->page();
    window.choosePage(OverviewTitle);
    // The old page is compared by address only and never dereferenced, since it may be deleted by
    // now.
    EXPECT_NE(shown->page(), before);
    server.setBody(R"({"code":0,"blockBaseInfo":{"bc":100000000000000,"wn":22,"cn":6,"ln":41,"pt":5}})");
    EXPECT_TRUE(WaitUntil([&] { return figureTexts(shown).value(1) == QStringLiteral("22"); }, 5000));
    // The two amounts are scaled down by 10^8 and the three counts are shown as sent:
    // 100000000000000 becomes 1000000, and 5 becomes 0.00000005, written out without an exponent.
    // The wait above watches one figure only, so this line also expects the other four to have
    // changed in the same refresh.
    EXPECT_EQ(figureTexts(shown), (QStringList{"1000000", "22", "6", "41", "0.00000005"}));
    context.request_stop();
}

TEST_F(OverviewTest, DialogOpensWithTheStoredEndpoint) {
    storeEndpoint("10.1.2.3:8090");
    ServerDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("配置服务器") + QString(26, QLatin1Char(' ')));
    EXPECT_EQ(dialog->serverChoice()->selected(), QStringLiteral("L1数据"));
    EXPECT_EQ(dialog->serverChoice()->options(), QStringList{QStringLiteral("L1数据")});
    EXPECT_EQ(dialog->serverChoice()->placeholderText(), QStringLiteral("(Select one)"));
    EXPECT_EQ(dialog->ipEntry()->text(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(dialog->portEntry()->text(), QStringLiteral("8090"));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("保存"));
    EXPECT_EQ(dialog->dismissButton()->text(), QStringLiteral("取消"));
    dialog->dismissButton()->click();
    EXPECT_EQ(memoryEndpoint(), "10.1.2.3:8090");
}

TEST_F(OverviewTest, DialogWithoutAStoredOrWithAMalformedEndpointStartsEmpty) {
    // Only an endpoint of exactly two parts fills the entries. These split into none, one and
    // three parts, and the last shows that the first two of three are not taken over.
    for (const std::string& stored : {std::string(), std::string("10.1.2.3"), std::string("a:b:c")}) {
        {
            // The value is written straight into the registry, past ServerUpdate(). The block
            // gives the lock back before the dialog opens and needs the same registry.
            std::lock_guard lock(registryLock);
            nodeManagement.AllNetwork->L1->Endpoint = stored;
        }
        ServerDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->ipEntry()->text().isEmpty()) << stored;
        EXPECT_TRUE(dialog->portEntry()->text().isEmpty()) << stored;
        EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << stored;
        dialog->dismissButton()->click();
        // The old dialog must be gone before the next round, or the search by object name could
        // find it instead of the new one.
        WaitUntil([] { return test::CountTopLevel(QStringLiteral("serverDialog")) == 0; });
    }
}

TEST_F(OverviewTest, DialogValidatorsGateTheSaveButton) {
    storeEndpoint("10.1.2.3:8090");
    ServerDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // An empty error string means that the entry is accepted.
    struct Case {
        const char* ip;
        const char* port;
        const char* ipError;
        const char* portError;
    };
    const Case cases[] = {
        {"999.999.999.999", "65535", "", ""},
        {"stats.local", "65535", "ip格式不对", ""},
        {"1.2.3.4.5", "80", "ip格式不对", ""},
        {"1.2.3.4", "0", "", "端口格式错误"},
        {"1.2.3.4", "65536", "", "端口格式错误"},
        {"1.2.3.4", "1", "", ""},
        {"", "80", "ip格式不对", ""},
    };
    for (const Case& item : cases) {
        dialog->ipEntry()->setText(QString::fromUtf8(item.ip));
        dialog->portEntry()->setText(QString::fromUtf8(item.port));
        EXPECT_EQ(dialog->errorText(dialog->ipEntry()), QString::fromUtf8(item.ipError)) << item.ip;
        EXPECT_EQ(dialog->errorText(dialog->portEntry()), QString::fromUtf8(item.portError)) << item.port;
        const bool valid = *item.ipError == '\0' && *item.portError == '\0';
        EXPECT_EQ(dialog->confirmButton()->isEnabled(), valid) << item.ip << ":" << item.port;
    }
}

TEST_F(OverviewTest, SavingAnAnsweringServerStoresItInMemoryAndFile) {
    storeEndpoint("10.1.2.3:8090");
    test::StatsServer server(test::SampleFigures);
    ServerDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const QStringList parts = QString::fromStdString(server.endpoint()).split(QLatin1Char(':'));
    dialog->ipEntry()->setText(parts[0]);
    dialog->portEntry()->setText(parts[1]);
    dialog->confirmButton()->click();
    EXPECT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("serverDialog")) == 0; }));
    // Exactly one request: the test fetch that comes before the store. None would mean the
    // endpoint was stored untested.
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(memoryEndpoint(), server.endpoint());
    EXPECT_EQ(fileEndpoint(), server.endpoint());
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
}

TEST_F(OverviewTest, AFailingServerLeavesTheOldEndpoint) {
    storeEndpoint("10.1.2.3:8090");
    test::StatsServer wrongCode(R"({"code":7})");
    test::StatsServer notJson("<html>oops</html>");
    const std::string refused = "127.0.0.1:" + std::to_string(test::UnusedPort());
    // The texts the operator must read are the client's own.
    const Result<rpc::L1BlockBaseInfo> refusal = rpc::GetBlockBase(refused);
    ASSERT_FALSE(refusal);
    const Result<rpc::L1BlockBaseInfo> decoding = rpc::GetBlockBase(notJson.endpoint());
    ASSERT_FALSE(decoding);
    // Makes sure the expected text comes from the decoding step and not from a failed connection,
    // which would make the third case a copy of the first.
    ASSERT_TRUE(decoding.error().message.starts_with("GetBlockBaseRequest decoder.Decode Err: "));

    const std::pair<std::string, std::string> cases[] = {
        {refused, refusal.error().message},
        {wrongCode.endpoint(), "GetBlockBaseRequestErr Code:7"},
        {notJson.endpoint(), decoding.error().message},
    };
    for (const auto& [endpoint, message] : cases) {
        ServerDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        const QStringList parts = QString::fromStdString(endpoint).split(QLatin1Char(':'));
        dialog->ipEntry()->setText(parts[0]);
        dialog->portEntry()->setText(parts[1]);
        dialog->confirmButton()->click();
        // curl's refusal text carries how many milliseconds the attempt took ("after 0 ms"), which can
        // differ between two attempts: the text up to there must match.
        // The server's text is cut as node text is (a decoding error quotes what the server sent).
        const QString expected = NodeText(message);
        // Without " after " in the text, indexOf() gives -1 and left(-1) returns the whole string,
        // so the other two messages are compared in full.
        const QString stable = expected.left(expected.indexOf(QStringLiteral(" after ")));
        test::ExpectInformation(
            QStringLiteral("错误"), [&stable](const QString& shown) { return shown.startsWith(stable); }, expected);
        EXPECT_EQ(memoryEndpoint(), "10.1.2.3:8090") << endpoint;
        EXPECT_EQ(fileEndpoint(), "10.1.2.3:8090") << endpoint;
    }
}

// A server that accepts the connection and never answers: the test fetch waits in the background while the
// event loop keeps turning.
TEST_F(OverviewTest, EventLoopKeepsRunningWhileTheTestFetchWaits) {
    storeEndpoint("10.1.2.3:8090");
    // Atomic because the handler counts on the server's thread while the test reads on its own.
    std::atomic<int> accepted{0};
    test::RawServer silent([&accepted](int, const std::atomic<bool>& stopping) {
        ++accepted;
        // Holds the connection open without a reply until the server is told to stop; the short
        // sleeps let it notice that quickly.
        while (!stopping) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    ServerDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Turns null when the dialog is deleted, which is how the end of the dialog is seen further
    // down.
    QPointer<ServerDialog> guarded(dialog);
    dialog->ipEntry()->setText(QStringLiteral("127.0.0.1"));
    dialog->portEntry()->setText(QString::number(silent.port()));
    dialog->confirmButton()->click();
    // Measuring starts only once the server has the connection, so the ticks are counted while the
    // fetch is really waiting.
    ASSERT_TRUE(WaitUntil([&] { return accepted.load() > 0; }));

    // A 10 ms timer keeps firing while the fetch hangs: over 1 s it must tick far more than a handful of times.
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
    const qint64 elapsed = clock.elapsed();
    ticker.stop();
    // At 10 ms, one second has room for about 100 ticks; 30 leaves slack for a loaded machine and
    // is still out of reach for a blocked loop.
    EXPECT_GE(ticks, 30) << "in " << elapsed << " ms";

    // Still waiting, visibly, and nothing stored.
    ASSERT_TRUE(guarded);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_TRUE(dialog->busyBar()->isVisible());
    EXPECT_TRUE(dialog->ipEntry()->isReadOnly());
    EXPECT_EQ(memoryEndpoint(), "10.1.2.3:8090");

    // Cancelling abandons the fetch: nothing is stored and no dialog follows.
    dialog->dismissButton()->click();
    EXPECT_TRUE(WaitUntil([&] { return guarded.isNull(); }));
    // That no dialog appears cannot be waited for, so the loop runs a little longer to give a late
    // result the chance to show up.
    QTest::qWait(300);
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
    EXPECT_EQ(memoryEndpoint(), "10.1.2.3:8090");
    EXPECT_EQ(fileEndpoint(), "10.1.2.3:8090");
}

}  // namespace
}  // namespace stakeboard::ui
