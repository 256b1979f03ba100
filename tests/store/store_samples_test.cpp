/*
 * Writes passes of samples ten seconds apart on a clock moved by hand, then checks what the store
 * keeps and hands back. Samples land in raw chunks, closed hours also get minute chunks and closed
 * days ten-minute chunks. writePasses returns what it wrote, so series can be compared with their
 * source, while countRows looks into the SQLite file directly. Aggregation, pruning and the size
 * cap are checked after a flush, so the order is to set the clock, flush and then count.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "store/series_codec.h"
#include "store/store_reader.h"
#include "store/store_writer.h"
#include "store_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard::store {
namespace {

using test::DayStart;
using test::ManualClock;
using test::OptionsFor;
using test::SaidLines;
using test::SampleAt;

constexpr const char* PeerA = "10.0.0.1:9000";
constexpr const char* PeerB = "10.0.0.2:9000";

// Passes every 10 s from `from` (inclusive) to `to` (exclusive) for `endpoints`, each flushed at its time.
std::map<std::string, std::vector<SamplePoint>> writePasses(Store& store, ManualClock& clock, int64_t from, int64_t to,
                                                            const std::vector<std::string>& endpoints) {
    // The end is exclusive, which matters for the counts in the tests: an hour, from 0 to 3600,
    // gives 360 samples per endpoint, the last at 3590.
    std::map<std::string, std::vector<SamplePoint>> written;
    for (int64_t at = from; at < to; at += 10) {
        clock.set(at);
        std::vector<PeerSample> pass;
        for (const std::string& endpoint : endpoints) {
            pass.push_back(SampleAt(endpoint, at));
            written[endpoint].push_back(pass.back().point);
        }
        store.appendSamples(std::move(pass));
    }
    // EXPECT and not ASSERT, since gtest's fatal checks can't be used in a function that returns a
    // value.
    EXPECT_TRUE(store.flush());
    return written;
}

// Counts rows of the file through a connection of the test's own.
int64_t countRows(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // Stays -1 when the open, the prepare or the step fails, so a failure can't pass for a count
    // of zero.
    int64_t count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

// The tier column is matched against the enum's number, so the values of Resolution are part of
// the file's format.
int64_t chunks(const std::string& path, Resolution tier) {
    return countRows(path, "SELECT count(*) FROM chunks WHERE tier = " + std::to_string(static_cast<int>(tier)));
}

// Without a current key it records a failure and gives -1 instead of dereferencing an empty
// result.
int64_t keyOf(Store& store, const std::string& endpoint) {
    Result<std::optional<int64_t>> key = store.currentKey(endpoint);
    EXPECT_TRUE(key && *key) << endpoint;
    return key && *key ? **key : -1;
}

TEST(StoreSamplesTest, RawSeriesHoldsEveryPassOfEachPeer) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    Store store(OptionsFor(dir.path(), clock, said));
    const auto written = writePasses(store, clock, DayStart, DayStart + 600, {PeerA, PeerB});

    for (const char* peer : {PeerA, PeerB}) {
        Result<Series> series = store.readSeries(keyOf(store, peer), DayStart, DayStart + 600);
        ASSERT_TRUE(series) << series.error().message;
        EXPECT_EQ(series->resolution, Resolution::Raw);
        std::vector<SeriesPoint> expected;
        for (const SamplePoint& sample : written.at(peer)) {
            expected.push_back(AsSeriesPoint(sample));
        }
        EXPECT_EQ(series->points, expected) << peer;
    }
    // A range's ends are inclusive and nothing outside it comes back.
    Result<Series> part = store.readSeries(keyOf(store, PeerA), DayStart + 100, DayStart + 200);
    ASSERT_TRUE(part);
    // From 100 to 200 in steps of 10 with both ends counted: 11 points.
    ASSERT_EQ(part->points.size(), 11u);
    EXPECT_EQ(part->points.front().at, DayStart + 100);
    EXPECT_EQ(part->points.back().at, DayStart + 200);
    EXPECT_TRUE(said.lines().empty());
}

TEST(StoreSamplesTest, HourIsAggregatedOnlyOnceItHasClosed) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    Store store(OptionsFor(dir.path(), clock, said));
    auto written = writePasses(store, clock, DayStart, DayStart + 3600, {PeerA});
    const int64_t key = keyOf(store, PeerA);
    const int64_t from = DayStart + 3600 - 3 * 86400;  // a range longer than 48 hours reads minutes

    // Up to the hour's end plus the grace, the hour is not aggregated; a minute series still shows it, made
    // from the samples as they are read.
    clock.set(DayStart + 3600 + AggregationGraceSeconds - 1);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(chunks(store.path(), Resolution::Minute), 0);
    Result<Series> before = store.readSeries(key, from, DayStart + 3600 + 60);
    ASSERT_TRUE(before) << before.error().message;
    EXPECT_EQ(before->resolution, Resolution::Minute);

    // The next minute's passes come; the flush after them is past the grace: the hour is aggregated, the
    // new minute is still read from its samples. The day is not over: no ten-minute chunk yet.
    auto next = writePasses(store, clock, DayStart + 3600, DayStart + 3660, {PeerA});
    // writePasses left the clock at its last pass, DayStart + 3650, so this holds only while the
    // grace is 50 seconds or less; with a longer one the hour would not be due yet.
    ASSERT_GE(clock.now(), DayStart + 3600 + AggregationGraceSeconds);
    EXPECT_EQ(chunks(store.path(), Resolution::Minute), 1);
    EXPECT_EQ(chunks(store.path(), Resolution::TenMinutes), 0);
    Result<Series> after = store.readSeries(key, from, DayStart + 3600 + 60);
    ASSERT_TRUE(after);

    // The expected points come from running Aggregate on the samples as written: 3600 / 60 gives
    // 60 minutes, and the extra 60 seconds make 61.
    const std::vector<SeriesPoint> hour = Aggregate(written.at(PeerA), Resolution::Minute);
    std::vector<SamplePoint> all = written.at(PeerA);
    all.insert(all.end(), next.at(PeerA).begin(), next.at(PeerA).end());
    const std::vector<SeriesPoint> both = Aggregate(all, Resolution::Minute);
    ASSERT_EQ(hour.size(), 60u);
    ASSERT_EQ(both.size(), 61u);
    // The same checks serve both reads: the first was made from samples alone, the second from the
    // hour's chunk and the open minute's samples.
    for (const auto& [series, expected] : {std::pair{&before, &hour}, std::pair{&after, &both}}) {
        ASSERT_EQ((*series)->points.size(), expected->size());
        for (size_t i = 0; i < expected->size(); ++i) {
            const SeriesPoint& got = (*series)->points[i];
            const SeriesPoint& want = (*expected)[i];
            EXPECT_EQ(got.at, want.at);
            EXPECT_EQ(got.count, 6);
            EXPECT_EQ(got.onlineCount, 6);
            EXPECT_EQ(got.latencyMin, want.latencyMin);
            EXPECT_EQ(got.latencyMax, want.latencyMax);
            // The mean is the one field compared with a tolerance; the others must match exactly.
            EXPECT_NEAR(got.latencyMean, want.latencyMean, 0.051);
            EXPECT_EQ(got.gapMax, want.gapMax);
            EXPECT_EQ(got.balance, want.balance);
        }
    }
    // Ten-minute series for a range beyond 30 days: the hour's six periods, then the open one, all from the
    // samples until the day closes, then from the day's chunk.
    const auto expectTens = [&] {
        Result<Series> tens = store.readSeries(key, DayStart - 40 * 86400, DayStart + 3600 + 60);
        ASSERT_TRUE(tens);
        EXPECT_EQ(tens->resolution, Resolution::TenMinutes);
        // 3660 seconds make six full periods of 600 and one of 60, with 600 / 10 = 60 samples in a
        // full period and 6 in the last.
        ASSERT_EQ(tens->points.size(), 7u);
        EXPECT_EQ(tens->points[0].count, 60);
        EXPECT_EQ(tens->points[6].count, 6);
    };
    // Called here with no ten-minute chunk on file and again once the day has been aggregated; the
    // same points are expected both times.
    expectTens();
    clock.set(DayStart + 86400 + AggregationGraceSeconds - 1);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(chunks(store.path(), Resolution::TenMinutes), 0);
    clock.set(DayStart + 86400 + AggregationGraceSeconds);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(chunks(store.path(), Resolution::TenMinutes), 1);
    expectTens();
}

// Each tier keeps its chunks until their last second is older than the tier keeps; events 400 days.
TEST(StoreSamplesTest, PruningKeepsEachTierUntilItsBoundary) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    Store store(OptionsFor(dir.path(), clock, said));
    store.recordConsole(true);
    writePasses(store, clock, DayStart, DayStart + 3600, {PeerA});
    // The raw and minute chunks cover the hour, so their kept time runs from hourEnd; the
    // ten-minute chunk covers the day, so its time runs from dayEnd.
    const int64_t hourEnd = DayStart + 3600;
    const int64_t dayEnd = DayStart + 86400;

    // Rows must stay in order of time, as one store goes through them all and deleted chunks don't
    // come back. The first row already expects a ten-minute chunk, since the day has closed by
    // then. Chunks go as soon as now reaches their end plus the kept time, whereas the event is
    // still there at exactly EventsKeptSeconds and goes a second later.
    struct Checkpoint {
        int64_t now;
        int64_t raw, minute, ten, events;
    };
    // clang-format off
    const Checkpoint checkpoints[] = {
        {hourEnd + RawKeptSeconds - 1,       1, 1, 1, 1},
        {hourEnd + RawKeptSeconds,           0, 1, 1, 1},
        {hourEnd + MinuteKeptSeconds - 1,    0, 1, 1, 1},
        {hourEnd + MinuteKeptSeconds,        0, 0, 1, 1},
        {DayStart + EventsKeptSeconds,       0, 0, 1, 1},
        {DayStart + EventsKeptSeconds + 1,   0, 0, 1, 0},
        {dayEnd + TenMinutesKeptSeconds - 1, 0, 0, 1, 0},
        {dayEnd + TenMinutesKeptSeconds,     0, 0, 0, 0},
    };
    // clang-format on
    for (const Checkpoint& at : checkpoints) {
        clock.set(at.now);
        ASSERT_TRUE(store.flush());
        const std::string when = "at now = chunk start + " + std::to_string(at.now - DayStart) + " s";
        EXPECT_EQ(chunks(store.path(), Resolution::Raw), at.raw) << when;
        EXPECT_EQ(chunks(store.path(), Resolution::Minute), at.minute) << when;
        EXPECT_EQ(chunks(store.path(), Resolution::TenMinutes), at.ten) << when;
        EXPECT_EQ(countRows(store.path(), "SELECT count(*) FROM events"), at.events) << when;
    }
}

TEST(StoreSamplesTest, ResolutionFollowsTheRangeAndWhatIsKept) {
    const int64_t now = DayStart;
    // In these cases the age of from decides, not the length of the range. An age equal to a
    // tier's kept time still gets that tier: RawKeptSeconds gives Raw, one second more gives
    // Minute.
    struct Case {
        int64_t from, to;
        Resolution expected;
    };
    const Case cases[] = {
        {now - 3600, now, Resolution::Raw},
        {now - RawKeptSeconds, now, Resolution::Raw},
        {now - RawKeptSeconds - 1, now, Resolution::Minute},
        {now - 7 * 86400, now, Resolution::Minute},
        {now - MinuteKeptSeconds, now, Resolution::Minute},
        {now - MinuteKeptSeconds - 1, now, Resolution::TenMinutes},
        {now - 365 * 86400, now, Resolution::TenMinutes},
        {now - 7 * 86400, now - 6 * 86400, Resolution::Minute},  // a day, but older than raw is kept
        {now - 60 * 86400, now - 59 * 86400, Resolution::TenMinutes},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolutionFor(c.from, c.to, now), c.expected) << (now - c.from) << " to " << (now - c.to);
    }
}

TEST(StoreSamplesTest, SizeCapDropsTheOldestDayFirst) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i) {
        many.push_back("10.2." + std::to_string(i / 200) + "." + std::to_string(i % 200) + ":9000");
    }
    const int64_t first = DayStart + 23 * 3600;      // day one's last hour, many peers
    const int64_t second = DayStart + 86400 + 3600;  // day two, two peers
    // The first moment at which day two's hour may be aggregated. Day one has closed and has all
    // three tiers, day two only raw and minute.
    const int64_t now = second + 3600 + AggregationGraceSeconds;
    uint64_t full = 0;
    {
        Store store(OptionsFor(dir.path(), clock, said));
        writePasses(store, clock, first, first + 3600, many);
        writePasses(store, clock, second, second + 3600, {PeerA, PeerB});
        clock.set(now);
        ASSERT_TRUE(store.flush());
        // Pages in use times 4096, the page size assumed here. Free pages are left out because
        // SQLite can keep them in the file after a delete, so the file's length need not show what
        // was dropped.
        full = static_cast<uint64_t>(countRows(store.path(),
                                               "SELECT (SELECT page_count FROM pragma_page_count) - "
                                               "(SELECT freelist_count FROM pragma_freelist_count)")) *
               4096;
        // Each of the 400 peers has one raw, one minute and one ten-minute chunk for day one: 1200
        // in all.
        ASSERT_EQ(
            countRows(store.path(), "SELECT count(*) FROM chunks WHERE start < " + std::to_string(DayStart + 86400)),
            3 * 400);
    }
    StoreOptions options = OptionsFor(dir.path(), clock, said);
    // One byte under the present use is enough to force pruning, and dropping day one alone must
    // make up for it, so day two has to stay whole.
    options.sizeCapBytes = full - 1;
    Store store(options);
    ASSERT_TRUE(store.flush());
    const int64_t used = countRows(store.path(),
                                   "SELECT (SELECT page_count FROM pragma_page_count) - "
                                   "(SELECT freelist_count FROM pragma_freelist_count)") *
                         4096;
    EXPECT_LE(used, static_cast<int64_t>(options.sizeCapBytes));
    EXPECT_EQ(countRows(store.path(), "SELECT count(*) FROM chunks WHERE start < " + std::to_string(DayStart + 86400)),
              0);
    // Day two's raw and minute chunks of both peers (its ten-minute chunk comes when the day is over).
    EXPECT_EQ(countRows(store.path(), "SELECT count(*) FROM chunks WHERE start >= " + std::to_string(DayStart + 86400)),
              2 * 2);
    // The range begins little more than an hour before now, so raw samples answer: one each 10
    // seconds from second to second + 3590, which is 360.
    Result<Series> kept = store.readSeries(keyOf(store, PeerA), second, second + 3600);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->points.size(), 360u);
}

}  // namespace
}  // namespace stakeboard::store
