#pragma once

#include <cstddef>
#include <vector>

namespace stakeboard {

// A fixed-size moving average: the mean of the last `size` values handed to Set, slots never written
// counting as 0 (so the mean starts low until every slot has been written once).
class avg {
public:
    explicit avg(int slots);

    // Stores `value` in the next slot, wrapping after the last one, and returns the new mean.
    double Set(double value);

    // The sum of all slots divided by the number of slots.
    double Avg() const;

private:
    int size_;
    std::vector<double> values_;
    int next_ = 0;
};

// An average over `slots` slots, all 0. A count below 1 gives one slot.
avg NewAvg(int slots);

}  // namespace stakeboard
