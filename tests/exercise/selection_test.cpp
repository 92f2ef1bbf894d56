// Question selection and answer shuffling: the order of draws, the run
// rules per mode, empty places and the picture file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/container.h"
#include "data/container_writer.h"
#include "data/scramble.h"
#include "exercise/modes.h"
#include "exercise/selection.h"
#include "platform/system.h"
#include "support/temp_dir.h"

namespace {

WideText Text(const std::u16string& s) {
    auto w = std::make_unique<hh::WCHAR[]>(s.size() + 1);
    std::copy(s.begin(), s.end(), w.get());
    w[s.size()] = 0;
    return w;
}

std::string TempDir() {
    hh::WCHAR temp[256];
    const auto n = hh::GetTempPathW(256, temp);
    std::string out;
    for (hh::DWORD i = 0; i < n; ++i) out.push_back(static_cast<char>(temp[i]));  // ASCII path
    return out;
}

// Fills place (t, q), 1-based, with `answers` answers "A0".."A5", correct `correct`.
void Fill(QuestionBank& bank, int t, int q, int answers = 4, int correct = 1,
          const std::u16string& picture = u"") {
    Question& x = bank.tickets[t - 1].questions[q - 1];
    x.ticket = t;
    x.number = q;
    x.pictureName = Text(picture);
    x.text = Text(u"T");
    x.hint = Text(u"H");
    for (int a = 0; a < answers; ++a) {
        std::u16string answer = u"A";
        answer += static_cast<char16_t>(u'0' + a);
        x.answers[a] = Text(answer);
    }
    x.correctAnswer = correct;
}

std::unique_ptr<QuestionBank> FullBank(int first = 1, int last = 40) {
    auto bank = std::make_unique<QuestionBank>();
    bank->firstTicket = first;
    bank->lastTicket = last;
    for (int t = 1; t <= 40; ++t) {
        for (int q = 1; q <= 20; ++q) Fill(*bank, t, q, 2 + (t + q) % 5, 1 + q % 2);
    }
    return bank;
}

int Code(const Question* q) { return (q->ticket - 1) * 100 + (q->number - 1); }

TEST(Selection, TrainingFollowsTheDrawOrderExactly) {
    Mode mode = MODE_IDLE;
    auto bank = FullBank(3, 17);
    mode = MODE_TRAINING;
    // Expected sequence, recomputed from the rules alone with the same seed.
    std::srand(20260101);
    struct Step {
        int t, q;
        std::vector<int> order;  // answer slots after the shuffle, as original indices
        int correct;
    };
    std::vector<Step> expected;
    {
        std::vector<std::vector<int>> orders(800);
        std::vector<int> corrects(800);
        for (int t = 0; t < 40; ++t) {
            for (int q = 0; q < 20; ++q) {
                const int n = 2 + (t + 1 + q + 1) % 5;
                for (int a = 0; a < n; ++a) orders[t * 20 + q].push_back(a);
                corrects[t * 20 + q] = 1 + (q + 1) % 2;
            }
        }
        int p = 0;
        for (int step = 0; step < 300; ++step) {
            int t = 2 + std::rand() % 15;
            int q = std::rand() % 20;
            while (t * 100 + q == p) {
                t = 2 + std::rand() % 15;
                q = std::rand() % 20;
            }
            p = t * 100 + q;
            std::vector<int>& order = orders[t * 20 + q];
            int& correct = corrects[t * 20 + q];
            const int n = static_cast<int>(order.size());
            for (int i = 0; i < 20; ++i) {
                const int a = std::rand() % n;
                const int b = std::rand() % n;
                std::swap(order[a], order[b]);
                if (correct == a + 1) correct = b + 1;
                else if (correct == b + 1) correct = a + 1;
            }
            expected.push_back({t, q, order, correct});
        }
    }
    std::srand(20260101);
    Question* previous = nullptr;
    for (const Step& s : expected) {
        Question* q = NextQuestion(*bank, mode, previous);
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->ticket, s.t + 1);
        ASSERT_EQ(q->number, s.q + 1);
        ShuffleAnswers(*q);
        ASSERT_EQ(q->correctAnswer, s.correct);
        for (std::size_t a = 0; a < s.order.size(); ++a) {
            ASSERT_EQ(q->answers[a][1], u'0' + s.order[a]);
        }
        if (s.order.size() < MAX_ANSWERS) {
            EXPECT_EQ(q->answers[s.order.size()], nullptr);
        }
        previous = q;
    }
}

TEST(Selection, TrainingNeverRepeatsTheQuestionJustAnswered) {
    Mode mode = MODE_IDLE;
    auto bank = FullBank(1, 1);  // a small range makes repeats likely
    mode = MODE_TRAINING;
    std::srand(5);
    Question* previous = nullptr;
    for (int i = 0; i < 2000; ++i) {
        Question* q = NextQuestion(*bank, mode, previous);
        ASSERT_NE(q, nullptr);
        if (previous) {
            ASSERT_NE(q, previous);
        } else {
            EXPECT_NE(Code(q), 0);  // never ticket 1, question 1 first
        }
        previous = q;
    }
}

TEST(Selection, LearningAndExamWalkTheChosenTicket) {
    Mode mode = MODE_IDLE;
    auto bank = FullBank();
    for (const Mode each : {MODE_LEARNING, MODE_EXAM}) {
        mode = each;
        bank->chosenTicket = 12;
        Question* q = NextQuestion(*bank, mode, nullptr);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q, &bank->tickets[11].questions[0]);
        for (int n = 2; n <= 20; ++n) {
            q = NextQuestion(*bank, mode, q);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->ticket, 12);
            EXPECT_EQ(q->number, n);
        }
        EXPECT_EQ(NextQuestion(*bank, mode, q), nullptr);  // question 20 ends the run
    }
}

TEST(Selection, EveryCallDrawsTwoValuesFirstEvenWhenIdle) {
    Mode mode = MODE_IDLE;
    auto bank = FullBank();
    std::srand(99);
    std::rand();
    std::rand();
    const int third = std::rand();
    mode = MODE_IDLE;
    std::srand(99);
    EXPECT_EQ(NextQuestion(*bank, mode, nullptr), nullptr);
    EXPECT_EQ(std::rand(), third);
    mode = MODE_LEARNING;
    bank->chosenTicket = 1;
    std::srand(99);
    Question* last = &bank->tickets[0].questions[19];
    EXPECT_EQ(NextQuestion(*bank, mode, last), nullptr);
    EXPECT_EQ(std::rand(), third);
}

TEST(Selection, EmptyPlacesAreNeverChosen) {
    Mode mode = MODE_IDLE;
    auto bank = std::make_unique<QuestionBank>();
    bank->firstTicket = 1;
    bank->lastTicket = 3;
    Fill(*bank, 2, 4);
    Fill(*bank, 2, 9);
    Fill(*bank, 3, 20);
    mode = MODE_TRAINING;
    std::srand(1);
    Question* previous = nullptr;
    for (int i = 0; i < 300; ++i) {
        Question* q = NextQuestion(*bank, mode, previous);
        ASSERT_NE(q, nullptr);
        ASSERT_NE(q->ticket, 0);
        ASSERT_NE(q, previous);
        previous = q;
    }
    // Learning skips to the next filled question of the ticket.
    mode = MODE_LEARNING;
    bank->chosenTicket = 2;
    Question* q = NextQuestion(*bank, mode, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->number, 4);
    q = NextQuestion(*bank, mode, q);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->number, 9);
    EXPECT_EQ(NextQuestion(*bank, mode, q), nullptr);
    bank->chosenTicket = 1;
    EXPECT_EQ(NextQuestion(*bank, mode, nullptr), nullptr);

    // Training with nothing to offer ends instead of looping.
    mode = MODE_TRAINING;
    auto single = std::make_unique<QuestionBank>();
    single->firstTicket = 1;
    single->lastTicket = 1;
    mode = MODE_TRAINING;
    EXPECT_EQ(NextQuestion(*single, mode, nullptr), nullptr);  // no filled place at all
    Fill(*single, 1, 7);
    Question* only = NextQuestion(*single, mode, nullptr);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(NextQuestion(*single, mode, only), nullptr);  // only the previous question left
    // A range outside 1..40 (a damaged file) draws inside the bank.
    single->firstTicket = 0;
    single->lastTicket = 0;
    EXPECT_EQ(NextQuestion(*single, mode, nullptr), only);
}

TEST(Selection, PictureGoesToTmpJpgOrIsNull) {
    Mode mode = MODE_IDLE;
    DeriveScrambleTable();
    const std::string dir = TempDir();
    const std::vector<std::uint8_t> picture = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
    std::string error;
    const std::string pattern = vktest::MakeTempDir("sel", dir).string();
    ASSERT_FALSE(pattern.empty());
    const std::string containerPath = pattern + "/c.bin";
    ASSERT_TRUE(WriteContainer(containerPath, {{"exam.txt", {}}, {"road.j", picture}}, &error))
        << error;
    auto bank = std::make_unique<QuestionBank>();
    bank->container = std::make_unique<DataContainer>(
        Text(std::u16string(containerPath.begin(), containerPath.end())));
    ASSERT_TRUE(OpenContainer(*bank->container));
    bank->firstTicket = 1;
    bank->lastTicket = 1;
    mode = MODE_LEARNING;
    bank->chosenTicket = 1;
    Fill(*bank, 1, 1, 2, 1, u"road");
    Fill(*bank, 1, 2, 2, 1, u"Road");  // case matters: no entry
    Fill(*bank, 1, 3, 2, 1, u"");
    Question* q = NextQuestion(*bank, mode, nullptr);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q->picturePath, nullptr);
    EXPECT_EQ(std::u16string(q->picturePath), std::u16string(dir.begin(), dir.end()) + u"tmp.jpg");
    EXPECT_EQ(q->picturePath, bank->picturePathStorage.c_str());
    std::ifstream in(dir + "tmp.jpg", std::ios::binary);
    const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    EXPECT_EQ(got, picture);
    Question* second = NextQuestion(*bank, mode, q);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->picturePath, nullptr);
    Question* third = NextQuestion(*bank, mode, second);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->picturePath, nullptr);
}

// "tmp.jpg" holds exactly the picture of the question on screen, whatever
// the length of the one before it, or of a file left there before the run.
TEST(Selection, TmpJpgHoldsEachPictureWhole) {
    DeriveScrambleTable();
    const std::string dir = TempDir();
    const std::vector<std::uint8_t> longer(5000, 0x5A), shorter = {0xFF, 0xD8, 7, 0xFF, 0xD9};
    const std::string pattern = vktest::MakeTempDir("sel", dir).string();
    ASSERT_FALSE(pattern.empty());
    const std::string containerPath = pattern + "/c.bin";
    std::string error;
    ASSERT_TRUE(WriteContainer(containerPath,
                               {{"exam.txt", {}}, {"long.j", longer}, {"short.j", shorter}}, &error))
        << error;
    std::ofstream(dir + "tmp.jpg", std::ios::binary | std::ios::trunc) << std::string(9000, 'x');
    auto bank = std::make_unique<QuestionBank>();
    bank->container = std::make_unique<DataContainer>(
        Text(std::u16string(containerPath.begin(), containerPath.end())));
    ASSERT_TRUE(OpenContainer(*bank->container));
    bank->firstTicket = 1;
    bank->lastTicket = 1;
    bank->chosenTicket = 1;
    const char16_t* names[] = {u"long", u"short", u"short", u"long", u"long", u"short"};
    for (int n = 0; n < 6; ++n) Fill(*bank, 1, n + 1, 2, 1, names[n]);
    Question* q = nullptr;
    for (const char16_t* name : names) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        q = NextQuestion(*bank, MODE_LEARNING, q);
        ASSERT_NE(q, nullptr);
        ASSERT_NE(q->picturePath, nullptr);
        std::ifstream in(dir + "tmp.jpg", std::ios::binary);
        const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
        EXPECT_EQ(got, name[0] == u'l' ? longer : shorter);
    }
}

TEST(ShuffleAnswers, CorrectAnswerFollowsItsText) {
    std::srand(3);
    for (int round = 0; round < 200; ++round) {
        Question q;
        q.answers[0] = Text(u"right");
        q.answers[1] = Text(u"wrong");
        q.correctAnswer = 1;
        ShuffleAnswers(q);
        ASSERT_TRUE(q.correctAnswer == 1 || q.correctAnswer == 2);
        EXPECT_EQ(std::u16string(q.answers[q.correctAnswer - 1].get()), u"right");
        EXPECT_EQ(q.answers[2], nullptr);
    }
    Question empty;
    empty.correctAnswer = 1;
    std::srand(3);
    const int first = std::rand();
    std::srand(3);
    ShuffleAnswers(empty);  // nothing to shuffle, nothing drawn
    EXPECT_EQ(empty.correctAnswer, 1);
    EXPECT_EQ(std::rand(), first);
}

}  // namespace
