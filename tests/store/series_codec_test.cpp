/*
 * Checks the encoding of time series by round trips and by size, and the summing up of samples
 * into periods. Points go one by one through a ChunkEncoder onto a byte vector, and the decoder
 * gets those bytes with the same chunk start. What a point costs depends on the one before it, so
 * one encoder and one vector stay together from a chunk's first point to its last. Aggregated
 * points take the same path, with the resolution given to both sides.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "store/series_codec.h"

namespace stakeboard::store {
namespace {

// 20822 times 86400, so Hour + n is n seconds into its hour and its day.
constexpr uint32_t Hour = 1'799'020'800;  // an hour's and a day's start

struct RawCase {
    const char* what;
    std::vector<SamplePoint> points;
};

class RawRoundTrip : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawRoundTrip, DecodesWhatWasAppended) {
    const std::vector<SamplePoint>& points = GetParam().points;
    std::vector<uint8_t> bytes;
    ChunkEncoder encoder;
    for (const SamplePoint& point : points) {
        encoder.appendRaw(bytes, Hour, point);
    }
    // Whole vectors are compared, so the points must come back in the order appended: the
    // out-of-order case steps back 590 s and must not be sorted.
    EXPECT_EQ(DecodeRaw(bytes, Hour), points);
}

// The cases press the limits of the fields: a gap of 4'000'000'000 does not fit a signed 32-bit
// integer, and 3599 is the last second of the hour.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawRoundTrip,
    ::testing::Values(
        RawCase{"online, no gap, one balance", {{Hour, 12, 0, 5.5f, true}, {Hour + 10, 13, 0, 5.5f, true}}},
        RawCase{"offline with gaps", {{Hour + 3, 0, 17, 0, false}, {Hour + 13, 0, 4'000'000'000u, 0, false}}},
        RawCase{"balance changes every time",
                {{Hour, 1, 0, 1.25f, true}, {Hour + 1, 2, 0, 2.5f, true}, {Hour + 2, 3, 0, -0.0f, true}}},
        RawCase{"extremes",
                {{Hour + 3599, 65535, std::numeric_limits<uint32_t>::max(), std::numeric_limits<float>::max(), true}}},
        RawCase{"out of order", {{Hour + 600, 5, 1, 9, true}, {Hour + 10, 6, 2, 9, false}}}),
    [](const auto& tested) { return "case" + std::to_string(tested.index); });

// The common point (online, no gap, balance as before, 10 s after the one before) is its flags and latency.
TEST(SeriesCodecTest, CommonRawPointTakesThreeBytes) {
    std::vector<uint8_t> bytes;
    ChunkEncoder encoder;
    std::vector<size_t> sizes;
    // Steps of 10, 11 and 10 s: the sizes below come to 9, 3, 5 and 3 bytes.
    for (const uint32_t offset : {3000u, 3010u, 3021u, 3031u}) {
        const size_t before = bytes.size();
        encoder.appendRaw(bytes, Hour, {Hour + offset, 300, 0, 12.0f, true});
        sizes.push_back(bytes.size() - before);
    }
    // The first with its offset and balance; a late one (11 s) with its offset; the others without either.
    EXPECT_EQ(sizes, (std::vector<size_t>{1 + 2 + 2 + 4, 3, 1 + 2 + 2, 3}));
    // The time stored for the late point must become the base of the next one: 3021 + 10 = 3031,
    // where counting tens from the first point would give 3030.
    const std::vector<SamplePoint> decoded = DecodeRaw(bytes, Hour);
    ASSERT_EQ(decoded.size(), 4u);
    EXPECT_EQ(decoded[2].at, Hour + 3021);
    EXPECT_EQ(decoded[3].at, Hour + 3031);
}

TEST(SeriesCodecTest, BytesCutShortLoseOnlyTheirLastPoint) {
    std::vector<uint8_t> bytes;
    ChunkEncoder encoder;
    for (uint32_t i = 0; i < 5; ++i) {
        encoder.appendRaw(bytes, Hour, {Hour + i * 10, static_cast<uint16_t>(i), i, 3.0f, true});
    }
    // Every cut that leaves at least one byte, so the end falls inside points as well as between
    // them.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        const std::vector<SamplePoint> decoded = DecodeRaw(std::span(bytes).first(bytes.size() - cut), Hour);
        ASSERT_LT(decoded.size(), 5u) << cut;
        for (size_t i = 0; i < decoded.size(); ++i) {
            // Latency was set to the index, so a half-read or shifted point would show here.
            EXPECT_EQ(decoded[i].latencyMs, i);
        }
    }
}

TEST(SeriesCodecTest, AggregatesSummarizeEachPeriod) {
    // Minute one: six samples, two offline; minute two: one sample; nothing in between is invented.
    std::vector<SamplePoint> samples = {
        {Hour + 0, 10, 0, 1, true},  {Hour + 10, 30, 2, 1, true},  {Hour + 20, 20, 4, 1, false},
        {Hour + 30, 40, 0, 1, true}, {Hour + 40, 50, 0, 1, false}, {Hour + 59, 30, 0, 2, true},
        {Hour + 120, 7, 9, 3, true},
    };
    const std::vector<SeriesPoint> minutes = Aggregate(samples, Resolution::Minute);
    ASSERT_EQ(minutes.size(), 2u);
    EXPECT_EQ(minutes[0].at, Hour);
    EXPECT_EQ(minutes[0].count, 6);
    EXPECT_EQ(minutes[0].onlineCount, 4);
    EXPECT_EQ(minutes[0].latencyMin, 10);
    // From the offline sample at +40: samples taken offline count towards the latency and gap
    // figures too.
    EXPECT_EQ(minutes[0].latencyMax, 50);
    // (10 + 30 + 20 + 40 + 50 + 30) / 6 = 30; the gaps give (0 + 2 + 4) / 6 = 1.
    EXPECT_FLOAT_EQ(minutes[0].latencyMean, 30.0f);
    EXPECT_EQ(minutes[0].gapMin, 0u);
    EXPECT_EQ(minutes[0].gapMax, 4u);
    EXPECT_FLOAT_EQ(minutes[0].gapMean, 1.0f);
    EXPECT_FLOAT_EQ(minutes[0].balance, 2.0f);  // the last sample's
    EXPECT_EQ(minutes[1].at, Hour + 120);
    EXPECT_EQ(minutes[1].count, 1);

    const std::vector<SeriesPoint> tens = Aggregate(samples, Resolution::TenMinutes);
    ASSERT_EQ(tens.size(), 1u);
    EXPECT_EQ(tens[0].count, 7);
    EXPECT_EQ(tens[0].latencyMax, 50);
    EXPECT_FLOAT_EQ(tens[0].balance, 3.0f);
}

TEST(SeriesCodecTest, PeriodBoundaryBelongsToTheNextPeriod) {
    const std::vector<SeriesPoint> minutes =
        Aggregate({{Hour + 59, 1, 0, 0, true}, {Hour + 60, 2, 0, 0, true}}, Resolution::Minute);
    ASSERT_EQ(minutes.size(), 2u);
    EXPECT_EQ(minutes[0].at, Hour);
    EXPECT_EQ(minutes[1].at, Hour + 60);
}

TEST(SeriesCodecTest, AggregateRoundTripKeepsEveryField) {
    std::vector<SamplePoint> samples;
    // A day with a sample every 70 s, the last at 86380 s. A minute then holds at most one sample
    // and some hold none, while ten minutes hold eight or nine, so the second tier is the one
    // whose minimum, mean and maximum differ.
    for (uint32_t i = 0; i < 8640; i += 7) {
        samples.push_back({Hour + i * 10, static_cast<uint16_t>(i % 300), i % 11 == 0 ? 0 : i % 13,
                           static_cast<float>(i / 1000), i % 9 != 0});
    }
    for (Resolution tier : {Resolution::Minute, Resolution::TenMinutes}) {
        const std::vector<SeriesPoint> points = Aggregate(samples, tier);
        std::vector<uint8_t> bytes;
        ChunkEncoder encoder;
        for (const SeriesPoint& point : points) {
            encoder.appendAggregate(bytes, tier, Hour, point);
        }
        const std::vector<SeriesPoint> decoded = DecodeAggregate(bytes, tier, Hour);
        ASSERT_EQ(decoded.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(decoded[i].at, points[i].at);
            EXPECT_EQ(decoded[i].count, points[i].count);
            EXPECT_EQ(decoded[i].onlineCount, points[i].onlineCount);
            EXPECT_EQ(decoded[i].latencyMin, points[i].latencyMin);
            EXPECT_EQ(decoded[i].latencyMax, points[i].latencyMax);
            // Only the two means may lose precision, up to 0.01; the other fields must come back
            // exact.
            EXPECT_NEAR(decoded[i].latencyMean, points[i].latencyMean, 0.01);
            EXPECT_EQ(decoded[i].gapMin, points[i].gapMin);
            EXPECT_EQ(decoded[i].gapMax, points[i].gapMax);
            EXPECT_NEAR(decoded[i].gapMean, points[i].gapMean, 0.01);
            EXPECT_EQ(decoded[i].balance, points[i].balance);
        }
    }
}

TEST(SeriesCodecTest, ChunksStartOnTheirSpan) {
    EXPECT_EQ(ChunkStart(Resolution::Raw, Hour + 3599), Hour);
    EXPECT_EQ(ChunkStart(Resolution::Raw, Hour + 3600), Hour + 3600);
    EXPECT_EQ(ChunkStart(Resolution::Minute, Hour + 3599), Hour);
    // A ten-minute chunk spans a day, where a raw one spans an hour.
    EXPECT_EQ(ChunkStart(Resolution::TenMinutes, Hour + 86399), Hour);
    EXPECT_EQ(ChunkStart(Resolution::TenMinutes, Hour + 86400), Hour + 86400);
}

}  // namespace
}  // namespace stakeboard::store
