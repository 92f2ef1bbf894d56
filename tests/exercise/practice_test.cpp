// The practice modes' own data: the marathon's file and the topics entry.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/question_bank.h"
#include "data/settings_record.h"
#include "exercise/entries.h"
#include "exercise/marathon.h"
#include "exercise/practice_files.h"
#include "exercise/progress.h"
#include "exercise/topics.h"
#include "platform/system.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// A bank whose first `tickets` tickets are filled (the rest of the places empty).
std::unique_ptr<QuestionBank> Bank(int tickets) {
    auto bank = std::make_unique<QuestionBank>();
    bank->firstTicket = 1;
    bank->lastTicket = tickets;
    for (int t = 0; t < tickets; ++t) {
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q) {
            bank->tickets[t].questions[q].ticket = t + 1;
            bank->tickets[t].questions[q].number = q + 1;
        }
    }
    return bank;
}

class Marathon : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vktest::MakeTempDir("vk-marathon");
        ASSERT_FALSE(dir.empty());
        path = dir / "vireskal.mar";
        SetMarathonPathForTesting(vktest::Wide(path.string()).c_str());
    }
    void TearDown() override {
        SetMarathonPathForTesting(nullptr);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    Bytes FileBytes() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const Bytes& bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path dir;
    fs::path path;
};

TEST_F(Marathon, ANewOrderHoldsEveryFilledPlaceOnce) {
    std::srand(7);
    auto bank = Bank(3);
    bank->tickets[1].questions[4].ticket = 0;  // an empty place
    const MarathonProgress progress = NewMarathon(*bank);
    std::vector<int> sorted = progress.order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, FilledEntries(*bank));
    EXPECT_EQ(sorted.size(), 59u);
    EXPECT_NE(progress.order, FilledEntries(*bank));  // drawn, not in ticket order
    EXPECT_EQ(progress.done, 0u);
}

TEST_F(Marathon, WhatIsSavedLoadsBackInItsSmallFile) {
    auto bank = Bank(40);
    MarathonProgress saved = NewMarathon(*bank);
    saved.done = 799;
    ASSERT_TRUE(SaveMarathon(saved));
    EXPECT_EQ(FileBytes().size(), 14u + 2 * 800);
    MarathonProgress loaded;
    ASSERT_TRUE(LoadMarathon(*bank, &loaded));
    EXPECT_EQ(loaded.order, saved.order);
    EXPECT_EQ(loaded.done, 799u);
    EXPECT_FALSE(fs::exists(dir / "vireskal.mar.new"));
    DeleteMarathon();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(LoadMarathon(*bank, &loaded));
}

TEST_F(Marathon, ADamagedOrForeignFileReadsAsNone) {
    auto bank = Bank(2);
    MarathonProgress saved = NewMarathon(*bank);
    saved.done = 5;
    ASSERT_TRUE(SaveMarathon(saved));
    const Bytes good = FileBytes();
    // Rewrites the checksum, so that only the named fault is left.
    auto resum = [](Bytes b) {
        std::uint32_t hash = 2166136261u;
        for (std::size_t i = 0; i + 4 < b.size(); ++i) {
            hash ^= static_cast<std::uint8_t>(b[i]);
            hash *= 16777619u;
        }
        for (int i = 0; i < 4; ++i)
            b[b.size() - 4 + static_cast<std::size_t>(i)] = static_cast<char>(hash >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::function<Bytes(Bytes)> damage;
    };
    const Case cases[] = {
        {"empty", [](Bytes) { return Bytes{}; }},
        {"cut short",
         [](Bytes b) {
             b.resize(b.size() - 1);
             return b;
         }},
        {"one more byte",
         [](Bytes b) {
             b.push_back(0);
             return b;
         }},
        {"a byte changed",
         [](Bytes b) {
             b[20] ^= 1;
             return b;
         }},
        {"another magic",
         [&](Bytes b) {
             b[0] = 'X';
             return resum(b);
         }},
        {"another version",
         [&](Bytes b) {
             b[4] = 2;
             return resum(b);
         }},
        {"done equals n",
         [&](Bytes b) {
             b[8] = 40;
             return resum(b);
         }},
        {"an entry twice",
         [&](Bytes b) {
             b[12] = b[10];
             b[13] = b[11];
             return resum(b);
         }},
        {"an entry out of range",
         [&](Bytes b) {
             b[10] = static_cast<char>(0x20);
             b[11] = 3;
             return resum(b);
         }},
        {"an empty place",
         [&](Bytes b) {
             b[10] = static_cast<char>(100);
             b[11] = 0;
             return resum(b);
         }},
    };
    for (const Case& c : cases) {
        WriteFile(c.damage(good));
        MarathonProgress loaded;
        EXPECT_FALSE(LoadMarathon(*bank, &loaded)) << c.what;
    }
    // Another question set: the same file for a bank of three tickets.
    WriteFile(good);
    MarathonProgress loaded;
    EXPECT_TRUE(LoadMarathon(*bank, &loaded));
    EXPECT_FALSE(LoadMarathon(*Bank(3), &loaded));
}

// A checked file changed twice by this program while another one changes it
// in between, each way it can: every change and every read starts from what
// the file holds then, never from what this program saw or wrote before.
TEST(CheckedFile, EachChangeStartsFromTheFileAsItIsNow) {
    constexpr char kMagic[4] = {'T', 'E', 'S', 'T'};
    constexpr std::size_t kSize = 6;
    const std::string zeros(kSize, '\0');
    const std::string theirs = "theirs";
    const std::string mine = "A" + std::string(kSize - 1, '\0');  // after the first change
    auto writeInPlace = [](const fs::path& p, const std::string& bytes) {
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> between;
        std::string seen;      // the payload the second change is given
        bool readable = true;  // a read sees it then (a damaged or missing file is none)
        bool missing = false;  // no file then, until a change makes one
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, mine},
        {"written in place",
         [&](const fs::path& p) { writeInPlace(p, EncodeCheckedFile(kMagic, 1, theirs)); }, theirs},
        {"replaced",
         [&](const fs::path& p) {
             const fs::path other = p.string() + ".other";
             std::ofstream(other, std::ios::binary) << EncodeCheckedFile(kMagic, 1, theirs);
             fs::rename(other, p);
         },
         theirs},
        {"deleted", [](const fs::path& p) { fs::remove(p); }, zeros, false, true},
        {"a byte changed",
         [&](const fs::path& p) {
             std::string bytes = EncodeCheckedFile(kMagic, 1, mine);
             bytes[11] ^= 1;
             writeInPlace(p, bytes);
         },
         zeros, false},
        {"cut short", [](const fs::path& p) { fs::resize_file(p, 12); }, zeros, false},
    };
    for (const Case& c : cases) {
        for (const bool readFirst : {false, true}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(readFirst ? "read first" : "change first");
            vktest::TempDir dir("vk-checked");
            ASSERT_TRUE(dir.Made());
            const fs::path path = dir / "file";
            const std::u16string wide = vktest::Wide(path.string());
            auto set = [&](std::size_t at, char value, std::string* seen) {
                return UpdateCheckedFile(wide, kMagic, 1, kSize, [&](std::string& payload) {
                    *seen = payload;
                    payload[at] = value;
                    return true;
                });
            };
            auto look = [&](std::string* seen) {
                return UpdateCheckedFile(wide, kMagic, 1, kSize, [&](std::string& payload) {
                    *seen = payload;
                    return false;
                });
            };
            std::string seen, read;
            ASSERT_TRUE(set(0, 'A', &seen));
            EXPECT_EQ(seen, zeros);
            EXPECT_TRUE(ReadCheckedFile(wide, kMagic, 1, kSize, &read));
            EXPECT_EQ(read, mine);
            c.between(path);
            // A change that changes nothing, a read and a change see the file as
            // it is now, whichever comes first.
            for (int step = 0; step < 2; ++step) {
                if ((step == 0) == readFirst) {
                    // A change that came first made a missing file, with nothing in it.
                    const bool readable = c.readable || (c.missing && !readFirst);
                    EXPECT_EQ(ReadCheckedFile(wide, kMagic, 1, kSize, &read), readable);
                    if (readable) {
                        EXPECT_EQ(read, c.seen);
                    }
                } else {
                    ASSERT_TRUE(look(&seen));
                    EXPECT_EQ(seen, c.seen);
                }
            }
            ASSERT_TRUE(set(5, 'B', &seen));
            EXPECT_EQ(seen, c.seen);
            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            std::string payload;
            ASSERT_TRUE(ParseCheckedFile(bytes, kMagic, 1, kSize, &payload));
            std::string want = c.seen;
            want[5] = 'B';
            EXPECT_EQ(payload, want);
            ASSERT_TRUE(look(&seen));
            EXPECT_EQ(seen, want);
            EXPECT_TRUE(ReadCheckedFile(wide, kMagic, 1, kSize, &read));
            EXPECT_EQ(read, want);
        }
    }
}

TEST(Topics, LinesBecomeTopicsInAlphabeticalOrderWithTheirQuestionsInTicketOrder) {
    auto bank = Bank(2);
    const std::string text =
        "2|3|Сигналы\n"
        "1|5|Знаки\r\n"
        "1|2| Знаки \n"
        "1|2|Знаки\n"  // twice: counted once
        "2|1|Ёлочка\n"
        "1|7|Жилые зоны\n"
        "3|1|Знаки\n"  // an empty place
        "0|1|Знаки\n1|21|Знаки\n1|x|Знаки\n1|4|\n1|4\nmalformed\n\n"
        "2|20|Сигналы";  // no line end
    const std::vector<Topic> topics = ParseTopics(*bank, text);
    ASSERT_EQ(topics.size(), 4u);
    EXPECT_EQ(topics[0].name, u"Ёлочка");  // Ё sorts with Е, before Ж
    EXPECT_EQ(topics[0].entries, (std::vector<int>{20}));
    EXPECT_EQ(topics[1].name, u"Жилые зоны");
    EXPECT_EQ(topics[2].name, u"Знаки");
    EXPECT_EQ(topics[2].entries, (std::vector<int>{1, 4}));
    EXPECT_EQ(topics[3].name, u"Сигналы");
    EXPECT_EQ(topics[3].entries, (std::vector<int>{22, 39}));
    EXPECT_TRUE(ParseTopics(*bank, "").empty());
}

TEST(Topics, LearnedFollowsTheStatisticsPageRule) {
    struct Case {
        int asked, correct;
        bool learned;
    };
    const Case cases[] = {{0, 0, false}, {1, 1, true},  {1, 0, false},    {5, 4, false},
                          {6, 5, true},  {11, 9, true}, {100, 80, false}, {100, 81, true}};
    for (const Case& c : cases) {
        const QuestionStat stat{static_cast<std::int16_t>(c.asked),
                                static_cast<std::int16_t>(c.correct)};
        EXPECT_EQ(QuestionLearned(stat), c.learned) << c.correct << " of " << c.asked;
    }
}

// The learned count after each answer takes the rule without its division:
// the same answer for counters of every sign and size a file may hold.
TEST(Topics, LearnedWithoutDivisionIsTheRule) {
    std::vector<int> values;
    for (int v = -260; v <= 260; ++v) values.push_back(v);
    for (int v : {-32768, -32767, -12345, 4000, 9999, 10000, 12345, 32766, 32767}) values.push_back(v);
    for (int asked : values) {
        for (int correct : values) {
            const QuestionStat stat{static_cast<std::int16_t>(asked),
                                    static_cast<std::int16_t>(correct)};
            ASSERT_EQ(LearnedWithoutDivision(stat), QuestionLearned(stat))
                << correct << " of " << asked;
        }
    }
}

}  // namespace
