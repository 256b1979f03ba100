/*
 * Averages the latest values held in a fixed ring of slots.
 */
#include "core/moving_average.h"

#include <algorithm>
#include <numeric>

namespace stakeboard {

avg::avg(int slots) : size_(std::max(slots, 1)), values_(static_cast<size_t>(size_), 0.0) {}

double avg::Set(double value) {
    // With three slots, after 3, 6 and 9 a 12 replaces the 3 and the mean becomes 9.
    if (next_ >= size_) {
        next_ = 0;
    }
    values_[static_cast<size_t>(next_)] = value;
    ++next_;
    return Avg();
}

double avg::Avg() const {
    return std::accumulate(values_.begin(), values_.end(), 0.0) / static_cast<double>(size_);
}

avg NewAvg(int slots) {
    return avg(slots);
}

}  // namespace stakeboard
