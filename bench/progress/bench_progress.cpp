// ReadinessForecast: one forecast (2000 simulated exams) for a learner who
// answered every question of a full set, paired in each iteration with its
// floor, the same generator drawing as many numbers as the forecast draws
// and summing them (no model, no rule); the counters give the medians of
// both and of the ratio per pair.
// HistoryRead: a full history file (1000 runs, 366 days) read and decoded,
// paired with its floor, the same bytes read with fread.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "exercise/history.h"
#include "exercise/readiness.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// Counters of a learner who is right about nine times in ten.
std::array<QuestionStat, QUESTION_STAT_COUNT> Learner() {
    std::array<QuestionStat, QUESTION_STAT_COUNT> stats{};
    for (int e = 0; e < QUESTION_STAT_COUNT; ++e) {
        const int asked = 5 + e % 9;
        stats[e] = {static_cast<std::int16_t>(asked),
                    static_cast<std::int16_t>(asked - (e % 7 == 0   ? 2
                                                       : e % 5 == 0 ? 1
                                                                    : 0))};
    }
    return stats;
}

// The draws of one forecast, at most: per exam four tickets, twenty answers,
// and two additional tickets with five answers each.
constexpr int kDrawsPerExam = 4 + 20 + 2 * (1 + 5);

void ReadinessForecast(benchmark::State& state) {
    const auto stats = Learner();
    std::array<bool, QUESTION_STAT_COUNT> filled{};
    filled.fill(true);
    std::vector<double> forecast, floor, ratio;
    int percent = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const Readiness r = ForecastReadiness(stats, filled);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(r);
        percent = r.Percent();
        ForecastRandom random(0x5EED2026u);
        std::uint64_t sum = 0;
        const auto f0 = Clock::now();
        for (int i = 0; i < READINESS_EXAMS * kDrawsPerExam; ++i) sum += random.Next();
        const auto f1 = Clock::now();
        benchmark::DoNotOptimize(sum);
        const double a = Micros(t0, t1), f = Micros(f0, f1);
        state.SetIterationTime(a / 1e6);
        forecast.push_back(a);
        floor.push_back(f);
        ratio.push_back(a / f);
    }
    state.counters["forecast_us"] = Median(forecast);
    state.counters["floor_draws_us"] = Median(floor);
    state.counters["ratio"] = Median(ratio);
    state.counters["percent"] = percent;
}
BENCHMARK(ReadinessForecast)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void HistoryRead(benchmark::State& state) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/vk-bench-history-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = made;
    const fs::path path = dir / "vireskal.his";
    History full;
    for (int n = 0; n < HISTORY_RUN_LIMIT; ++n)
        full.runs.push_back({static_cast<std::uint64_t>(n) * 1000, 8, 25, 24, true, 8, 18, 20});
    for (int d = 0; d < HISTORY_DAY_LIMIT; ++d) full.days.push_back({155000 + d, d, 800});
    const std::string bytes = EncodeHistory(full);
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    const std::string narrow = path.string();
    const std::u16string wide(narrow.begin(), narrow.end());
    SetHistoryPathForTesting(wide.c_str());
    std::vector<double> read, floor, ratio;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const History h = LoadHistory();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(h.runs.data());
        std::string raw(bytes.size() + 1, '\0');
        const auto f0 = Clock::now();
        std::size_t got = 0;
        if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
            got = std::fread(raw.data(), 1, raw.size(), in);
            std::fclose(in);
        }
        const auto f1 = Clock::now();
        benchmark::DoNotOptimize(got);
        const double a = Micros(t0, t1), f = Micros(f0, f1);
        state.SetIterationTime(a / 1e6);
        read.push_back(a);
        floor.push_back(f);
        ratio.push_back(a / f);
    }
    SetHistoryPathForTesting(nullptr);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    state.counters["read_us"] = Median(read);
    state.counters["floor_fread_us"] = Median(floor);
    state.counters["ratio"] = Median(ratio);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(HistoryRead)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
