#include "exercise/readiness.h"

#include <algorithm>
#include <array>

#include "data/question_bank.h"

namespace {

constexpr int kBlockSize = 5;  // places 1-5, 6-10, 11-15, 16-20 of a ticket
constexpr int kBlocks = QUESTIONS_PER_TICKET / kBlockSize;

// What one simulated exam draws from: per block the tickets with questions
// in it, and per ticket and block the chances of its filled places.
struct Model {
    std::array<std::uint64_t, QUESTION_STAT_COUNT> chance{};  // ForecastRandom thresholds
    std::array<std::array<std::uint8_t, TICKET_COUNT>, kBlocks> tickets{};
    std::array<int, kBlocks> ticketCount{};
    std::array<std::array<std::uint8_t, kBlocks>, TICKET_COUNT> placesIn{};  // filled places
    std::array<std::array<std::array<std::uint8_t, kBlockSize>, kBlocks>, TICKET_COUNT> places{};
};

double Estimate(const QuestionStat& stat) {
    const int asked = std::max<int>(stat.askedCount, 0);
    const int right = std::clamp<int>(stat.correctCount, 0, asked);
    return (right + 1.0) / (asked + 2.0);
}

// All five answered right (or the block empty).
bool BlockRight(const Model& m, ForecastRandom& random, int ticket, int block, int* mistakes) {
    int wrong = 0;
    for (int i = 0; i < m.placesIn[ticket][block]; ++i) {
        const int entry = ticket * QUESTIONS_PER_TICKET + m.places[ticket][block][i];
        wrong += random.Chance(m.chance[entry]) ? 0 : 1;
    }
    if (mistakes != nullptr) *mistakes = wrong;
    return wrong == 0;
}

// The ticket for a block's additional questions: one with questions in the
// block and unused in the exam; failing that any other than the block's own;
// -1 when there is none.
int DrawAdditional(const Model& m, ForecastRandom& random, int block, std::uint64_t used, int own) {
    std::array<std::uint8_t, TICKET_COUNT> pick{};
    int n = 0;
    for (int i = 0; i < m.ticketCount[block]; ++i) {
        const int t = m.tickets[block][i];
        if ((used >> t & 1u) == 0) pick[n++] = static_cast<std::uint8_t>(t);
    }
    if (n == 0) {
        for (int i = 0; i < m.ticketCount[block]; ++i) {
            const int t = m.tickets[block][i];
            if (t != own) pick[n++] = static_cast<std::uint8_t>(t);
        }
    }
    return n == 0 ? -1 : pick[random.Below(static_cast<std::uint32_t>(n))];
}

bool SimulateExam(const Model& m, ForecastRandom& random) {
    std::array<int, kBlocks> own{};
    std::uint64_t used = 0;
    for (int b = 0; b < kBlocks; ++b) {
        own[b] = m.ticketCount[b] == 0
                     ? -1
                     : m.tickets[b][random.Below(static_cast<std::uint32_t>(m.ticketCount[b]))];
        if (own[b] >= 0) used |= std::uint64_t{1} << own[b];
    }
    std::array<bool, kBlocks> mistaken{};
    int mistakes = 0;
    for (int b = 0; b < kBlocks; ++b) {
        if (own[b] < 0) continue;
        int wrong = 0;
        BlockRight(m, random, own[b], b, &wrong);
        if (wrong >= 2) return false;  // two in one block
        mistaken[b] = wrong == 1;
        mistakes += wrong;
    }
    if (mistakes >= 3) return false;
    for (int b = 0; b < kBlocks; ++b) {
        if (!mistaken[b]) continue;
        const int other = DrawAdditional(m, random, b, used, own[b]);
        if (other < 0) continue;  // no ticket to take them from: none asked
        used |= std::uint64_t{1} << other;
        if (!BlockRight(m, random, other, b, nullptr)) return false;
    }
    return true;
}

}  // namespace

Readiness ForecastReadiness(std::span<const QuestionStat, QUESTION_STAT_COUNT> stats,
                            std::span<const bool, QUESTION_STAT_COUNT> filled, int exams,
                            std::uint64_t seed) {
    Readiness out;
    Model m;
    int filledCount = 0;
    for (int t = 0; t < TICKET_COUNT; ++t) {
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q) {
            const int entry = t * QUESTIONS_PER_TICKET + q;
            if (!filled[entry]) continue;
            ++filledCount;
            if (stats[entry].askedCount > 0) ++out.answered;
            m.chance[entry] = ForecastRandom::ChanceThreshold(Estimate(stats[entry]));
            const int b = q / kBlockSize;
            m.places[t][b][m.placesIn[t][b]++] = static_cast<std::uint8_t>(q);
        }
        for (int b = 0; b < kBlocks; ++b)
            if (m.placesIn[t][b] > 0)
                m.tickets[b][m.ticketCount[b]++] = static_cast<std::uint8_t>(t);
    }
    out.needed = std::max(1, (filledCount + READINESS_SHARE - 1) / READINESS_SHARE);
    out.enough = filledCount > 0 && out.answered >= out.needed;
    if (!out.enough || exams <= 0) return out;
    ForecastRandom random(seed);
    out.exams = exams;
    for (int i = 0; i < exams; ++i)
        if (SimulateExam(m, random)) ++out.passed;
    return out;
}
