// The readiness forecast: the chance to pass the examination under today's
// rule now, estimated from the learner's own answers.
//
// Each question is answered right with the chance (right + 1) / (asked + 2)
// of its counters. A number of exams is simulated under the real rule: four
// blocks of five places, each block taken from a ticket drawn among those
// with questions in it; one mistake in a block brings that block's places of
// another ticket unused in the exam, two mistakes in two blocks bring two
// such sets; two mistakes in one block, a third mistake or any mistake in
// the additional questions fail. The share passed is the forecast.
//
// The draws come from a small generator of its own with a fixed seed, so the
// figure is the same for the same answers and the program's other random
// draws are left as they are.
#pragma once

#include <cstdint>
#include <span>

#include "data/settings_record.h"

// How many exams one forecast simulates.
constexpr int READINESS_EXAMS = 2000;
// The forecast needs answers to at least one in READINESS_SHARE of the
// filled questions; below that it gives no figure.
constexpr int READINESS_SHARE = 4;

struct Readiness {
    bool enough = false;  // false: too few answers for a figure
    int answered = 0;     // filled questions answered at least once
    int needed = 0;       // answered questions the forecast needs
    int exams = 0;        // exams simulated
    int passed = 0;       // of them passed
    // The share passed in per cent, rounded to the nearest whole.
    int Percent() const { return exams > 0 ? (passed * 200 + exams) / (2 * exams) : 0; }
};

// filled[e]: whether the bank has a question at entry e = (ticket - 1) * 20 +
// (question - 1). stats: the statistics of the same entries.
Readiness ForecastReadiness(std::span<const QuestionStat, QUESTION_STAT_COUNT> stats,
                            std::span<const bool, QUESTION_STAT_COUNT> filled,
                            int exams = READINESS_EXAMS, std::uint64_t seed = 0x5EED2026u);

// The small generator of the forecast: SplitMix64.
class ForecastRandom {
public:
    explicit ForecastRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Uniform in 0..n-1 (n > 0).
    std::uint32_t Below(std::uint32_t n) {
        return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
    }
    // True with the chance threshold / 2^64 (ChanceThreshold).
    bool Chance(std::uint64_t threshold) { return Next() < threshold; }
    // The threshold of the chance p (0 <= p < 1).
    static std::uint64_t ChanceThreshold(double p) {
        return p <= 0 ? 0 : static_cast<std::uint64_t>(p * 0x1.0p64);
    }

private:
    std::uint64_t state_;
};
