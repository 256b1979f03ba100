#include <gtest/gtest.h>

#include "core/moving_average.h"

namespace stakeboard {
namespace {

TEST(MovingAverage, UnwrittenSlotsCountAsZero) {
    avg average = NewAvg(10);
    EXPECT_DOUBLE_EQ(average.Avg(), 0.0);
    EXPECT_DOUBLE_EQ(average.Set(10), 1.0);
    EXPECT_DOUBLE_EQ(average.Set(20), 3.0);
    EXPECT_DOUBLE_EQ(average.Avg(), 3.0);
}

TEST(MovingAverage, EleventhValueReplacesTheFirst) {
    avg average = NewAvg(10);
    for (int i = 1; i <= 10; ++i) {
        average.Set(i);  // 1..10, mean 5.5
    }
    EXPECT_DOUBLE_EQ(average.Avg(), 5.5);
    // Slot 0 (the 1) goes back to work: 55 - 1 + 21 = 75.
    EXPECT_DOUBLE_EQ(average.Set(21), 7.5);
    // Then slot 1 (the 2): 75 - 2 + 0 = 73.
    EXPECT_DOUBLE_EQ(average.Set(0), 7.3);
}

TEST(MovingAverage, OneSlotFollowsTheLastValue) {
    avg average = NewAvg(1);
    EXPECT_DOUBLE_EQ(average.Set(4), 4.0);
    EXPECT_DOUBLE_EQ(average.Set(9), 9.0);
    // A count below one still keeps one slot rather than dividing by zero.
    avg clamped = NewAvg(0);
    EXPECT_DOUBLE_EQ(clamped.Set(3), 3.0);
}

}  // namespace
}  // namespace stakeboard
