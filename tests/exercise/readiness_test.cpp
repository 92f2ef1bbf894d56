// The readiness forecast against an exact calculation of the same rule, its
// threshold of answers, and its own generator.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "data/question_bank.h"
#include "exercise/readiness.h"

namespace {

using Stats = std::array<QuestionStat, QUESTION_STAT_COUNT>;
using Filled = std::array<bool, QUESTION_STAT_COUNT>;

constexpr int kBlock = 5;
constexpr int kBlocks = 4;

Filled FirstTickets(int tickets) {
    Filled filled{};
    for (int e = 0; e < tickets * QUESTIONS_PER_TICKET; ++e) filled[e] = true;
    return filled;
}

// The exact chance to pass when every ticket of the first `tickets` has all
// its places filled and at least two tickets stay unused by any exam's four
// blocks (tickets >= 6). The sum runs over every draw of the four blocks'
// tickets; the additional questions of one mistaken block come from any
// unused ticket alike, those of two mistaken blocks from two different ones.
double ExactPassChance(const Stats& stats, int tickets) {
    auto p = [&](int t, int q) {
        const QuestionStat& s = stats[t * QUESTIONS_PER_TICKET + q];
        return (s.correctCount + 1.0) / (s.askedCount + 2.0);
    };
    std::vector<std::array<double, kBlocks>> allRight(tickets), oneWrong(tickets);
    for (int t = 0; t < tickets; ++t) {
        for (int b = 0; b < kBlocks; ++b) {
            double all = 1;
            double one = 0;
            for (int i = 0; i < kBlock; ++i) {
                double others = 1;
                for (int j = 0; j < kBlock; ++j)
                    if (j != i) others *= p(t, b * kBlock + j);
                all *= p(t, b * kBlock + i);
                one += (1 - p(t, b * kBlock + i)) * others;
            }
            allRight[t][b] = all;
            oneWrong[t][b] = one;
        }
    }
    double total = 0;
    int draws = 0;
    std::array<int, kBlocks> own{};
    std::function<void(int)> walk = [&](int b) {
        if (b < kBlocks) {
            for (int t = 0; t < tickets; ++t) {
                own[b] = t;
                walk(b + 1);
            }
            return;
        }
        ++draws;
        std::vector<int> unused;
        for (int t = 0; t < tickets; ++t)
            if (own[0] != t && own[1] != t && own[2] != t && own[3] != t) unused.push_back(t);
        const double n = static_cast<double>(unused.size());
        auto extra = [&](int block) {
            double sum = 0;
            for (int a : unused) sum += allRight[a][block];
            return sum / n;
        };
        auto extraPair = [&](int b1, int b2) {
            double sum = 0;
            for (int a : unused)
                for (int c : unused)
                    if (a != c) sum += allRight[a][b1] * allRight[c][b2];
            return sum / (n * (n - 1));
        };
        double pass = 1;
        for (int k = 0; k < kBlocks; ++k) pass *= allRight[own[k]][k];
        for (int b1 = 0; b1 < kBlocks; ++b1) {
            double one = oneWrong[own[b1]][b1] * extra(b1);
            for (int k = 0; k < kBlocks; ++k)
                if (k != b1) one *= allRight[own[k]][k];
            pass += one;
            for (int b2 = b1 + 1; b2 < kBlocks; ++b2) {
                double two = oneWrong[own[b1]][b1] * oneWrong[own[b2]][b2] * extraPair(b1, b2);
                for (int k = 0; k < kBlocks; ++k)
                    if (k != b1 && k != b2) two *= allRight[own[k]][k];
                pass += two;
            }
        }
        total += pass;
    };
    walk(0);
    return total / draws;
}

// Prepared learners on six tickets: counters that differ by ticket and by
// place, ticket 3 harder than the rest; `practice` answers more of each
// question, `strength` fewer mistakes, `gaps` some questions never asked
// (the chance 1/2).
Stats Learner(int practice, int strength, bool gaps) {
    Stats stats{};
    for (int t = 0; t < 6; ++t) {
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q) {
            QuestionStat& s = stats[t * QUESTIONS_PER_TICKET + q];
            if (gaps && (t * 7 + q) % 11 == 3) continue;
            const int asked = practice + (t * 5 + q * 3) % 17;
            int wrong = (q + t) % 4 == 0 ? 1 + (t + q) % 3 : 0;
            if (t == 2) wrong += asked / 4;
            wrong = std::max(0, wrong - strength);
            s.askedCount = static_cast<std::int16_t>(asked);
            s.correctCount = static_cast<std::int16_t>(asked - std::min(wrong, asked));
        }
    }
    return stats;
}

TEST(Readiness, AgreesWithTheExactChanceWithinTwoPoints) {
    const Filled filled = FirstTickets(6);
    // Place 1 always wrong in tickets 1 and 2, every other answer sure: the
    // additional questions of block 1 fail exactly when they come from the
    // other of the two, which they may only when it is unused in the exam.
    const auto placeOneWrong = [] {
        Stats stats{};
        for (int e = 0; e < 6 * QUESTIONS_PER_TICKET; ++e) {
            const bool wrong = e == 0 || e == QUESTIONS_PER_TICKET;
            stats[e] = {30000, static_cast<std::int16_t>(wrong ? 0 : 30000)};
        }
        return stats;
    };
    const std::function<Stats()> mixes[] = {
        [] { return Learner(4, 0, true); },
        [] { return Learner(20, 1, false); },
        [] { return Learner(60, 2, false); },
        placeOneWrong,
    };
    for (const auto& mix : mixes) {
        const Stats stats = mix();
        const Readiness r = ForecastReadiness(stats, filled);
        ASSERT_TRUE(r.enough);
        EXPECT_EQ(r.exams, READINESS_EXAMS);
        const double exact = 100 * ExactPassChance(stats, 6);
        const double simulated = 100.0 * r.passed / r.exams;
        EXPECT_NEAR(simulated, exact, 2.0) << "mix " << (&mix - mixes);
        EXPECT_NEAR(r.Percent(), simulated, 0.5);
    }
}

// Learners whose answers are sure, right or wrong, where the rule alone
// decides: the forecast is 0 or 100 per cent, or a share the draws of the
// blocks' tickets give.
TEST(Readiness, RuleOfBlocksAndAdditionalQuestions) {
    struct Case {
        const char* what;
        std::function<void(Stats&)> prepare;
        int percentLow, percentHigh;
        std::vector<int> only = {};  // the filled entries; none: the first five tickets
    };
    auto sure = [](QuestionStat& s) { s.askedCount = 30000, s.correctCount = 30000; };
    auto never = [](QuestionStat& s) { s.askedCount = 30000, s.correctCount = 0; };
    const Case cases[] = {
        {"every answer right",
         [&](Stats& s) {
             for (auto& q : s) sure(q);
         },
         100, 100},
        {"one place of every ticket always wrong: one mistake, then any additional set "
         "holds the same place wrong",
         [&](Stats& s) {
             for (int e = 0; e < QUESTION_STAT_COUNT; ++e)
                 e % QUESTIONS_PER_TICKET == 7 ? never(s[e]) : sure(s[e]);
         },
         0, 0},
        {"place 8 wrong in ticket 1 only: the additional set comes from another ticket",
         [&](Stats& s) {
             for (int e = 0; e < QUESTION_STAT_COUNT; ++e) e == 7 ? never(s[e]) : sure(s[e]);
         },
         100, 100},
        {"two places of one block wrong in every ticket",
         [&](Stats& s) {
             for (int e = 0; e < QUESTION_STAT_COUNT; ++e)
                 e % QUESTIONS_PER_TICKET == 1 || e % QUESTIONS_PER_TICKET == 3 ? never(s[e])
                                                                                : sure(s[e]);
         },
         0, 0},
        {"one place wrong in each of three blocks of ticket 1, which every block comes from "
         "a fifth of the time",
         [&](Stats& s) {
             for (int e = 0; e < QUESTION_STAT_COUNT; ++e)
                 e == 0 || e == 5 || e == 10 ? never(s[e]) : sure(s[e]);
         },
         // Failing needs ticket 1 in all three blocks: 1/125 of the draws.
         98, 100},
        {"a bank of places 1, 6 and 11 of tickets 1 and 2, those of ticket 1 wrong: all "
         "three blocks from ticket 1 (1 in 8) is the third mistake; one or two mistakes bring "
         "ticket 2's right ones",
         [&](Stats& s) {
             for (int e : {0, 5, 10}) never(s[e]);
             for (int e : {20, 25, 30}) sure(s[e]);
         },
         85,
         90,
         {0, 5, 10, 20, 25, 30}},
    };
    for (const Case& c : cases) {
        Filled filled = FirstTickets(c.only.empty() ? 5 : 0);
        for (int e : c.only) filled[e] = true;
        Stats stats{};
        c.prepare(stats);
        const Readiness r = ForecastReadiness(stats, filled);
        ASSERT_TRUE(r.enough) << c.what;
        EXPECT_GE(r.Percent(), c.percentLow) << c.what;
        EXPECT_LE(r.Percent(), c.percentHigh) << c.what;
    }
}

TEST(Readiness, TooFewAnswersGiveNoFigure) {
    struct Case {
        int tickets;   // filled tickets
        int answered;  // questions answered once, from entry 0 on
        bool enough;
        int needed;
    };
    const Case cases[] = {
        {40, 0, false, 200}, {40, 199, false, 200}, {40, 200, true, 200},
        {6, 29, false, 30},  {6, 30, true, 30},     {0, 0, false, 1},
    };
    for (const Case& c : cases) {
        Stats stats{};
        for (int e = 0; e < c.answered; ++e) stats[e] = {1, 1};
        // Counters of places the bank does not fill count for nothing.
        for (int e = c.tickets * QUESTIONS_PER_TICKET; e < QUESTION_STAT_COUNT; ++e)
            stats[e] = {5, 5};
        const Readiness r = ForecastReadiness(stats, FirstTickets(c.tickets));
        EXPECT_EQ(r.enough, c.enough) << c.tickets << " tickets, " << c.answered << " answered";
        EXPECT_EQ(r.needed, c.needed);
        EXPECT_EQ(r.answered, std::min(c.answered, c.tickets * QUESTIONS_PER_TICKET));
        if (!c.enough) {
            EXPECT_EQ(r.exams, 0);
        }
    }
}

TEST(Readiness, LeavesTheProgramsRandomDrawsAlone) {
    std::srand(2026);
    const int first = std::rand();
    const int second = std::rand();
    std::srand(2026);
    const Readiness r = ForecastReadiness(Learner(20, 1, false), FirstTickets(6));
    ASSERT_TRUE(r.enough);
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(std::rand(), second);
}

}  // namespace
