// The mode table: every row complete for what its flags promise, so that a
// mode added with a hook forgotten fails here rather than quietly at run
// time.
#include <gtest/gtest.h>

#include <set>

#include "exercise/modes.h"
#include "resources/resource_ids.h"

namespace {

TEST(ModeTable, EveryRowIsCompleteForItsFlags) {
    std::set<int> modes;
    std::set<hh::UINT> commands;
    for (const ModeRow& row : ModeRows()) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        EXPECT_TRUE(modes.insert(row.mode).second) << "two rows of one mode";
        EXPECT_EQ(&RowOf(row.mode), &row);
        if (row.command != 0) {
            EXPECT_TRUE(commands.insert(row.command).second) << "two modes of one command";
            EXPECT_EQ(RowOfCommand(row.command), &row);
        }
        const bool run = row.quitQuestion != nullptr;
        if (row.flags & MODE_LIST_RUN) {
            EXPECT_TRUE(run);
            EXPECT_NE(row.endText, nullptr);
            EXPECT_NE(row.answer, nullptr);
            EXPECT_NE(row.headerLine, nullptr);
        }
        if (row.flags & MODE_COUNTS_DOWN) {
            EXPECT_NE(row.secondsLeft, nullptr);
        }
        if (row.flags & MODE_IN_HISTORY) {
            EXPECT_NE(row.name, nullptr) << "a run in the history without a name";
        }
        if (row.flags & (MODE_KEEPS_CLOCK | MODE_EXAM_COLOURS | MODE_NO_HINTS | MODE_PASS_BOX |
                         MODE_IN_HISTORY)) {
            EXPECT_TRUE(run);
        }
        // A run of its own rules with a command is started by its switch.
        if (run && row.command != 0 && row.answer != nullptr) {
            EXPECT_TRUE(row.start != nullptr || row.ticketChosen != nullptr)
                << "a run of its own rules that nothing starts";
        }
        if (run && row.answer == nullptr) {
            EXPECT_NE(row.flags & (MODE_DRAWS_AT_RANDOM | MODE_WALKS_TICKET), 0u)
                << "the classic rules without a way to draw";
        }
    }
}

TEST(ModeTable, TheClassicModesAndPagesKeepTheirNumbersCommandsAndQuestions) {
    struct Case {
        Mode mode;
        int number;
        hh::UINT command;
        const char16_t* question;
    };
    const Case cases[] = {
        {MODE_TRAINING, 0, IDM_TRAINING, u"Завершить тренировку?"},
        {MODE_LEARNING, 1, IDM_LEARNING, u"Завершить обучение?"},
        {MODE_EXAM, 2, IDM_EXAM, u"Завершить экзамен?"},
        {MODE_IDLE, 3, 0, nullptr},
        {MODE_HELP, 4, IDM_HELP, nullptr},
        {MODE_STATISTICS, 6, IDM_STATISTICS, nullptr},
        {MODE_OTHER_PROGRAMS, 7, IDM_OTHER_PROGRAMS, nullptr},
    };
    for (const Case& c : cases) {
        const ModeRow& row = RowOf(c.mode);
        EXPECT_EQ(static_cast<int>(row.mode), c.number);
        EXPECT_EQ(row.command, c.command) << c.number;
        if (c.question == nullptr) {
            EXPECT_EQ(row.quitQuestion, nullptr) << c.number;
        } else {
            EXPECT_EQ(std::u16string(row.quitQuestion), c.question) << c.number;
        }
        // Their declined leave restarts the clock; only the exam tells nothing.
        EXPECT_EQ((row.flags & MODE_KEEPS_CLOCK) != 0, false) << c.number;
        EXPECT_EQ((row.flags & MODE_EXAM_COLOURS) != 0, c.mode == MODE_EXAM) << c.number;
    }
    EXPECT_EQ(RowOfCommand(IDM_SITE), nullptr);
    EXPECT_EQ(RowOfCommand(IDM_EXIT), nullptr);
}

}  // namespace
