/*
 * Drives the transfer panel against local nodes and reads back what the journal store holds for
 * each transfer. The fixture opens a store in a temporary directory and lends it to the UI through
 * SetHistoryStore; openTransfer and send then act as the operator would, and rows and
 * newestFinished read the outcome. Neither the request nor the store's writing is finished when
 * the click returns, so the cases wait for the panel and then for the newest row to leave Pending
 * before they check it.
 */
#include <QLineEdit>
#include <QPushButton>

#include <sys/socket.h>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/models/history_store.h"
#include "ui/panels/transfer_panel.h"
#include "wallet_fixture.h"

// The journal of wallet operations as the panels write it: the row is in the store before the request
// reaches the node, and it ends with the node's answer, its error, or an unknown outcome.
namespace stakeboard::ui {
namespace {

using panels::TransferPanel;
using test::WaitUntil;

// No other text the cases type contains this string, so finding it in a row means the password
// itself was recorded.
constexpr const char* Password = "s3cret-wallet-pw";

class OperationJournalTest : public test::DetailPageTest {
protected:
    void SetUp() override {
        test::DetailPageTest::SetUp();
        store::StoreOptions options;
        options.directory = dir_.path();
        // The lock lets the store report from whatever thread it works on.
        options.say = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            said_.push_back(line);
        };
        store_ = std::make_unique<store::Store>(std::move(options));
        // A store that cannot record fails its flush, so this stops the case before a page is
        // built on it.
        ASSERT_TRUE(store_->flush());
        SetHistoryStore(store_.get());
    }
    void TearDown() override {
        // The UI holds a plain pointer, so it is taken away before the store behind it is
        // destroyed.
        SetHistoryStore(nullptr);
        // Closed here and not left to the destructor: said_ and mutex_ are declared after store_,
        // would be destroyed before it, and the say callback uses both.
        store_.reset();
        test::DetailPageTest::TearDown();
    }

    // Gives null when the page does not open, so callers assert on the result before passing it to
    // send.
    TransferPanel* openTransfer(const std::string& endpoint) {
        peer_ = walletPeer(endpoint, {{"主账户", "A", 0, 4}, {"b", "B", 1, 4}}, true, 1000, 3000000000);
        if (openPage(peer_) == nullptr) {
            return nullptr;
        }
        tick();
        return section<TransferPanel>(QStringLiteral("转账"));
    }

    // Returns once the click is made, with the transfer possibly still running. The amount is
    // typed in whole coins: "1.5" is journalled as 150000000, at 100000000 units to the coin.
    void send(TransferPanel* panel, const char* amount) {
        panel->recipient()->setText(QStringLiteral("B"));
        panel->amount()->setText(QString::fromUtf8(amount));
        panel->password()->setText(QString::fromUtf8(Password));
        panel->confirmButton()->click();
    }

    // An empty filter asks for all operations, and the callers rely on the newest coming first. A
    // failed query fails the test but still returns an empty list, so the caller can go on.
    std::vector<store::OperationRow> rows() const {
        Result<std::vector<store::OperationRow>> found = store_->queryOperations({});
        EXPECT_TRUE(found) << (found ? "" : found.error().message);
        return found ? *found : std::vector<store::OperationRow>{};
    }

    // Whether the newest row has left Pending, after the store has written what is queued.
    bool newestFinished() {
        // A failed flush counts as not finished yet, so a caller that polls simply tries again.
        if (!store_->flush()) {
            return false;
        }
        const std::vector<store::OperationRow> all = rows();
        return !all.empty() && all.front().state != store::OperationState::Pending;
    }

    // Looks through the row's text fields, including the payload and the node's answer, where a
    // whole request might have been copied.
    static bool holdsPassword(const store::OperationRow& row) {
        for (const std::string* field : {&row.operation, &row.from, &row.to, &row.payload, &row.result, &row.error}) {
            if (field->find(Password) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Declared before the store, so the directory is still there when the store is destroyed.
    test::TempDir dir_;
    std::unique_ptr<store::Store> store_;
    std::mutex mutex_;
    std::vector<std::string> said_;
};

TEST_F(OperationJournalTest, RowIsWrittenBeforeTheRequestAndEndsWithTheNodesAnswerOrError) {
    struct Case {
        const char* name;
        const char* reply;
        store::OperationState state;
        const char* text;  // in the result (success) or the error (failure)
    };
    const Case cases[] = {
        {"answer", R"({"code":2000,"result":{"G":10000000,"Vot":[]}})", store::OperationState::Succeeded,
         "转账成功!使用手续费:0.1,转账数量:1.5,冻结高度:0"},
        {"error", R"({"code":5002,"message":"balance too low"})", store::OperationState::Failed, "balance too low"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the journal held when the request reached the node.
        std::mutex seenLock;
        // Declared before the node, whose handler writes here from the server's side, so that both
        // outlive it.
        std::vector<store::OperationRow> seen;
        test::FakeNode node;
        // The journal is read before the reply is set: a row found here was stored while the panel
        // was still waiting for its answer.
        node.setReply([&, reply = std::string(c.reply)](const httplib::Request&, httplib::Response& res) {
            Result<std::vector<store::OperationRow>> now = store_->queryOperations({});
            {
                std::lock_guard lock(seenLock);
                seen = now ? *now : std::vector<store::OperationRow>{};
            }
            res.set_content(reply, "application/json");
        });
        auto* panel = openTransfer(node.endpoint());
        ASSERT_NE(panel, nullptr);
        // The store is kept across the rounds, so the second one starts with the first one's row:
        // before is 0, then 1.
        const size_t before = rows().size();
        send(panel, "1.5");
        // The panel finishing and the row being updated are separate events, so each has its own
        // wait.
        ASSERT_TRUE(WaitUntil([&] { return !panel->transactionRunning(); }, 9000));
        ASSERT_TRUE(WaitUntil([&] { return newestFinished(); }));
        {
            std::lock_guard lock(seenLock);
            ASSERT_EQ(seen.size(), before + 1);
            EXPECT_EQ(seen.front().state, store::OperationState::Pending);
            EXPECT_EQ(seen.front().operation, "transfer");
        }
        const std::vector<store::OperationRow> all = rows();
        ASSERT_EQ(all.size(), before + 1);
        const store::OperationRow& row = all.front();
        EXPECT_EQ(row.state, c.state);
        EXPECT_EQ(row.from, "A");
        EXPECT_EQ(row.to, "B");
        EXPECT_EQ(row.amount, 150000000u);
        // The same fee is expected in the error round, whose reply names none, so the row's fee
        // cannot depend on the answer.
        EXPECT_EQ(row.fee, 10000000u);
        // Stays empty even though the success text reports a frozen height of 0.
        EXPECT_FALSE(row.frozenHeight);
        EXPECT_TRUE(row.finishedAt);
        const std::string& text = c.state == store::OperationState::Succeeded ? row.result : row.error;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_FALSE(holdsPassword(row));
        ASSERT_TRUE(row.key);
        Result<std::optional<int64_t>> key = store_->currentKey(node.endpoint());
        // Two layers are checked: that the query worked, and that the endpoint has a key. Hence
        // the double dereference below.
        ASSERT_TRUE(key && *key);
        EXPECT_EQ(*row.key, **key);
    }
}

TEST_F(OperationJournalTest, NodeThatTakesTheRequestAndNeverAnswersLeavesTheOutcomeUnknown) {
    test::RawServer silent([](int fd, const std::atomic<bool>& stopping) {
        // One read takes the request in; the loop then keeps the handler from returning, without a
        // reply, until the server is stopped.
        char buffer[4096];
        ::recv(fd, buffer, sizeof buffer, 0);
        while (!stopping) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    auto* panel = openTransfer(silent.endpoint());
    ASSERT_NE(panel, nullptr);
    send(panel, "1");
    // The node never ends the exchange, so this wait has to outlast the client's own time limit.
    ASSERT_TRUE(WaitUntil([&] { return panel->tip()->showsUnknownOutcome(); }, 9000));
    ASSERT_TRUE(WaitUntil([&] { return newestFinished(); }));
    const std::vector<store::OperationRow> all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().state, store::OperationState::Unknown);
    EXPECT_EQ(all.front().amount, 100000000u);
    EXPECT_FALSE(holdsPassword(all.front()));
}

TEST_F(OperationJournalTest, WithTheStoreUnavailableOperationsStillGoAndThatIsSaidOnce) {
    // A second store on the same file finds it taken: it records nothing.
    std::vector<std::string> secondSaid;
    store::StoreOptions options;
    options.directory = dir_.path();
    options.say = [&secondSaid](const std::string& line) { secondSaid.push_back(line); };
    store::Store second(std::move(options));
    // The fixture's store_ is still open on the same directory, which is why this one cannot
    // record.
    EXPECT_FALSE(second.flush());
    EXPECT_FALSE(second.state().available);
    SetHistoryStore(&second);

    test::WalletNode node;
    node.setReply("sendtoaddress", R"({"code":2000,"result":{"G":10000000,"Vot":[]}})");
    auto* panel = openTransfer(node.endpoint());
    ASSERT_NE(panel, nullptr);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        send(panel, "1");
        // Both conditions are needed: the request count shows that this round's transfer went out,
        // the idle panel that its answer was handled.
        ASSERT_TRUE(WaitUntil(
            [&] { return node.bodies("sendtoaddress").size() == size_t(i + 1) && !panel->transactionRunning(); }));
        EXPECT_EQ(panel->tip()->text(), QStringLiteral("转账成功!使用手续费:0.1,转账数量:1,冻结高度:0"));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // Said once for the run, however many operations go unrecorded (no other case of this program sends
    // with a store that records nothing).
    const std::string line = "历史记录不可用：钱包操作照常发送，但不记入操作记录";
    const size_t first = err.find(line);
    EXPECT_NE(first, std::string::npos) << err;
    // The search resumes one character after the first match, so a second copy of the line would
    // be found.
    EXPECT_EQ(err.find(line, first + 1), std::string::npos) << err;
    ASSERT_EQ(secondSaid.size(), 1u);
    EXPECT_NE(secondSaid.front().find("历史记录不可用："), std::string::npos) << secondSaid.front();
    // The second store is local to this case, so the UI is pointed back at the fixture's before it
    // goes out of scope.
    SetHistoryStore(store_.get());
    EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace stakeboard::ui
