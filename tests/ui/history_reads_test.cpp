// What the window reads back from the lasting store (ui/models/history_reads.h): a range's series folded to
// the chart's points with the share online kept, the tier the range needs, and the errors of a store that
// cannot be read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/models/history_reads.h"
#include "ui/models/history_store.h"

namespace stakeboard::ui {
namespace {

constexpr int64_t DayStart = 1'798'761'600;  // 2027-01-01 00:00:00 UTC
constexpr const char* Endpoint = "127.0.0.1:7301";

class HistoryReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store::StoreOptions options;
        options.directory = dir_.path();
        options.say = [](const std::string&) {};
        options.clock = [this] { return store::WallClock::time_point(std::chrono::seconds(now_.load())); };
        options.maintenanceEvery = std::chrono::hours(24 * 3650);
        store_ = std::make_unique<store::Store>(std::move(options));
        ASSERT_TRUE(store_->flush());
        SetHistoryStore(store_.get());
    }
    void TearDown() override {
        SetHistoryStore(nullptr);
        store_.reset();
    }

    // Eight days of samples, every 10 s, an hour per append on a clock that moves with them: online except
    // the first quarter of every hour.
    void fill() {
        for (int64_t hour = DayStart; hour < DayStart + 8 * 86400; hour += 3600) {
            std::vector<store::PeerSample> pass;
            for (int64_t at = hour; at < hour + 3600; at += 10) {
                store::SamplePoint point;
                point.at = static_cast<uint32_t>(at);
                point.online = at - hour >= 900;
                point.latencyMs = point.online ? 100 : 0;
                point.heightGap = 2;
                point.balance = 5;
                pass.push_back({Endpoint, "n", point});
            }
            now_ = hour + 3600;
            store_->appendSamples(std::move(pass));
            ASSERT_TRUE(store_->flush());
        }
    }

    test::TempDir dir_;
    std::atomic<int64_t> now_{DayStart};
    std::unique_ptr<store::Store> store_;
};

TEST_F(HistoryReadsTest, RangesAreFoldedToTheChartsPointsWithTheShareOnlineKept) {
    fill();
    const int64_t end = now_.load();
    struct Case {
        std::chrono::seconds span;
        store::Resolution resolution;
        size_t points;  // at most
    };
    const Case cases[] = {
        {std::chrono::hours(6), store::Resolution::Raw, MaxChartPoints},
        {std::chrono::hours(24), store::Resolution::Raw, MaxChartPoints},
        {std::chrono::hours(24 * 7), store::Resolution::Minute, MaxChartPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span.count());
        Result<PeerPast> past = ReadPeerPast(Endpoint, c.span, end);
        ASSERT_TRUE(past) << past.error().message;
        EXPECT_EQ(past->resolution, c.resolution);
        ASSERT_FALSE(past->samples.empty());
        EXPECT_LE(past->samples.size(), c.points);
        EXPECT_GE(past->samples.front().at, end - c.span.count());
        size_t online = 0;
        for (const peer::HistorySample& sample : past->samples) {
            online += sample.online;
            EXPECT_EQ(sample.heightGap, 2u);
        }
        // Three quarters of every hour online, folded or not (a stretch is online when most of it was).
        const double share = static_cast<double>(online) / static_cast<double>(past->samples.size());
        EXPECT_NEAR(share, 0.75, 0.05);
    }
    // A peer the store never saw: nothing to draw, and no error.
    Result<PeerPast> unknown = ReadPeerPast("127.0.0.1:7399", std::chrono::hours(6), end);
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->samples.empty());
    EXPECT_TRUE(unknown->log.empty());
}

TEST_F(HistoryReadsTest, AStoreThatDoesNotRecordIsAnErrorInItsOwnWords) {
    store::StoreOptions options;
    options.directory = dir_.path();
    options.say = [](const std::string&) {};
    store::Store taken(std::move(options));
    ASSERT_FALSE(taken.flush());
    SetHistoryStore(&taken);
    Result<PeerPast> past = ReadPeerPast(Endpoint, std::chrono::hours(6), now_.load());
    ASSERT_FALSE(past);
    EXPECT_NE(past.error().message.find("历史记录不可用：另一个控制台正在使用"), std::string::npos)
        << past.error().message;
    Result<std::vector<LogEntry>> log = ReadFleetLog({});
    ASSERT_FALSE(log);
    EXPECT_EQ(log.error().message, past.error().message);
    SetHistoryStore(store_.get());
}

}  // namespace
}  // namespace stakeboard::ui
