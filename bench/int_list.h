#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// A bench option's list of numbers, "1000,5000" → {1000, 5000}; a piece that is not a number reads as 0.
namespace stakeboard::bench {

inline std::vector<int> ParseIntList(const std::string& text) {
    std::vector<int> values;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        values.push_back(std::atoi(text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return values;
}

}  // namespace stakeboard::bench
