#pragma once
// The figures of a benchmark's rounds: their median and its spread.

#include <algorithm>
#include <vector>

namespace bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of a run's rounds with its spread: the values a quarter of the way in from either end
// of the sorted rounds (about the middle half of the rounds lies between them).
struct Spread {
    double median, low, high;
};

inline Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return {values[n / 2], values[n / 4], values[n - 1 - n / 4]};
}

}  // namespace bench
