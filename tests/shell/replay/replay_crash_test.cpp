// The statistics file survives a killed program: the program answers in a
// loop and is killed with SIGKILL at random moments, 200 times. Every time
// the file keeps its 3224 bytes and holds, for every question, the counters
// before or after the answer that was in flight.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "data/scramble.h"
#include "support/replay_session.h"

namespace replay {
namespace {

constexpr int KILLS = 200;
constexpr std::size_t FILE_SIZE = 3224;
constexpr std::size_t STATS_OFFSET = 0x14;

using Counters = std::array<std::pair<int, int>, 800>;

bool ReadCounters(const fs::path& file, Counters* out, std::size_t* size) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    *size = b.size();
    if (b.size() != FILE_SIZE) return false;
    ScrambleBytes(b.data(), static_cast<std::int32_t>(b.size()), 0);
    for (int k = 0; k < 800; ++k) {
        const std::uint8_t* p = b.data() + STATS_OFFSET + 4 * k;
        (*out)[k] = {static_cast<std::int16_t>(p[0] | p[1] << 8),
                     static_cast<std::int16_t>(p[2] | p[3] << 8)};
    }
    return true;
}

int EntryOf(const std::string& question) {
    const auto dash = question.find('-');
    return (std::stoi(question.substr(0, dash)) - 1) * 20 + std::stoi(question.substr(dash + 1)) -
           1;
}

TEST(ReplayCrash, KilledAtRandomTheStatisticsFileIsNeverDamaged) {
    DeriveScrambleTable();
    AppFolder app(true);
    const fs::path file = app.Dir() / "vireskal.cfg";
    {
        Session first(app);
        first.Send("quit");
        ASSERT_EQ(first.Finish().status, 0);
    }
    std::mt19937 random(20261218);
    Counters model{};
    std::size_t size = 0;
    ASSERT_TRUE(ReadCounters(file, &model, &size));
    int damaged = 0, answered = 0, inFlightLanded = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        Session s(app);
        int inFlight = -1;
        const int answers = static_cast<int>(random() % 6);
        if (random() % 8 != 0) {  // one kill in eight comes during start-up
            s.Send("command 32771");
            for (int i = 0; i <= answers; ++i) {
                const std::string question = Field(s.State(), "question");
                if (question == "-" || question.empty()) break;
                const int k = ButtonWithText(s.Widgets(), "Верный ответ");
                if (k <= 0) break;
                s.Send("key " + std::to_string(k));
                if (i == answers) {
                    inFlight = EntryOf(question);  // killed while this one may be on its way
                } else {
                    s.Sync();
                    auto& c = model[EntryOf(question)];
                    ++c.first;
                    ++c.second;
                    ++answered;
                }
            }
        }
        const timespec pause{0, static_cast<long>(random() % 3000000)};
        nanosleep(&pause, nullptr);
        ::kill(s.Pid(), SIGKILL);
        s.Finish();

        Counters now{};
        if (!ReadCounters(file, &now, &size)) {
            ++damaged;
            ADD_FAILURE() << "kill " << kill << ": the file has " << size << " bytes";
            ASSERT_TRUE(false);
        }
        bool ok = true;
        for (int k = 0; k < 800; ++k) {
            if (now[k] == model[k]) continue;
            if (k == inFlight &&
                now[k] == std::make_pair(model[k].first + 1, model[k].second + 1)) {
                model[k] = now[k];
                ++inFlightLanded;
                continue;
            }
            ok = false;
            ADD_FAILURE() << "kill " << kill << ": question entry " << k << " holds "
                          << now[k].first << "/" << now[k].second << ", expected " << model[k].first
                          << "/" << model[k].second;
        }
        if (!ok) {
            ++damaged;
            model = now;
        }
    }
    std::printf(
        "%d kills, %d damaged (%d answers finished before a kill, %d in flight that landed)\n",
        KILLS, damaged, answered, inFlightLanded);
    EXPECT_EQ(damaged, 0);
}

}  // namespace
}  // namespace replay
