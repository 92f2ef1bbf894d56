// A figure measured beside its floor: each iteration times the figure and
// then the floor right after it, and the ratio is taken per pair, so a
// change of the machine's load between pairs cancels out. Reported as the
// medians of both, the median ratio and the ratio's quartiles (its spread
// within the run); --benchmark_repetitions=N gives the spread over runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vkbench {

inline double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

inline double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

struct Pairs {
    std::vector<double> figure, floor, ratio;
    void Add(double a, double b) {
        figure.push_back(a);
        floor.push_back(b);
        ratio.push_back(a / b);
    }
    // Times in seconds, reported multiplied by scale in the given unit.
    void Report(benchmark::State& state, double scale, const char* unit,
                const std::string& floorName) const {
        state.counters[std::string("figure_") + unit] = Median(figure) * scale;
        state.counters[floorName + "_" + unit] = Median(floor) * scale;
        state.counters["ratio"] = Median(ratio);
        state.counters["ratio_q1"] = Quantile(ratio, 0.25);
        state.counters["ratio_q3"] = Quantile(ratio, 0.75);
    }
};

}  // namespace vkbench
