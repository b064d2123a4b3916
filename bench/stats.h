// SPDX-License-Identifier: GPL-2.0-or-later
// Median, min and max of a series of timings.
#pragma once

#include <algorithm>
#include <vector>

namespace tobz::bench {

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Summary summarize(std::vector<double> samples) {
    if (samples.empty()) {
        return {};
    }
    std::sort(samples.begin(), samples.end());
    const auto middle = samples.size() / 2;
    const double median =
        samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
    return {median, samples.front(), samples.back()};
}

}  // namespace tobz::bench
