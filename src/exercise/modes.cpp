// The table of the modes. See exercise/modes.h for what a row says and the
// recipe for a new mode.
#include "exercise/modes.h"

#include <iterator>

#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/list_run.h"
#include "exercise/marathon.h"
#include "exercise/official_exam.h"
#include "exercise/progress.h"
#include "exercise/reference.h"
#include "exercise/study_modes.h"
#include "exercise/topics.h"
#include "pages/pages.h"
#include "resources/resource_ids.h"

namespace {

void ShowStatistics(AppCore& app) { ShowStatisticsPage(app.page, app.settings); }
void ShowHelp(AppCore& app) { ShowHelpPage(app.page); }
void ShowOtherPrograms(AppCore& app) { ShowOtherProgramsPage(app.page); }

constexpr unsigned kTicket = MODE_ASKS_TICKET | MODE_WALKS_TICKET | MODE_PASS_BOX;
constexpr unsigned kExam = MODE_ASKS_TICKET | MODE_EXAM_COLOURS;
constexpr unsigned kList = MODE_LIST_RUN | MODE_KEEPS_CLOCK | MODE_CITES_QUESTION | MODE_IN_HISTORY;

// Designated initializers in the order of ModeRow; what a row leaves out
// is null or 0.
const ModeRow kModes[] = {
    {.mode = MODE_TRAINING,
     .command = IDM_TRAINING,
     .quitQuestion = u"Завершить тренировку?",
     .flags = MODE_COMMAND_RESTARTS | MODE_DRAWS_AT_RANDOM,
     .enter = &StartTraining},
    {.mode = MODE_LEARNING,
     .command = IDM_LEARNING,
     .quitQuestion = u"Завершить обучение?",
     .flags = kTicket | MODE_COMMAND_RESTARTS},
    {.mode = MODE_EXAM,
     .command = IDM_EXAM,
     .quitQuestion = u"Завершить экзамен?",
     .flags = kTicket | kExam | MODE_NO_HINTS | MODE_COMMAND_RESTARTS | MODE_IN_HISTORY,
     .name = u"Экзамен",
     .tick = &OnExamTick},
    {.mode = MODE_IDLE},
    {.mode = MODE_HELP, .command = IDM_HELP, .start = &ShowHelp},
    {.mode = MODE_STATISTICS, .command = IDM_STATISTICS, .start = &ShowStatistics},
    {.mode = MODE_OTHER_PROGRAMS, .command = IDM_OTHER_PROGRAMS, .start = &ShowOtherPrograms},
    {.mode = MODE_OFFICIAL_EXAM,
     .command = IDM_OFFICIAL_EXAM,
     .quitQuestion = u"Завершить экзамен?",
     .flags = kExam | MODE_COUNTS_DOWN | MODE_KEEPS_CLOCK | MODE_IN_HISTORY,
     .name = u"Экзамен ГИБДД",
     .ticketChosen = &StartOfficialExam,
     .answer = &OnOfficialAnswer,
     .tick = &OnOfficialExamTick,
     .headerLine = &OfficialHeaderLine,
     .secondsLeft = &OfficialExamSecondsLeft,
     .endPage = &ShowOfficialResult},
    {.mode = MODE_REVIEW,
     .command = IDM_REVIEW,
     .quitQuestion = u"Завершить работу над ошибками?",
     .endText = u"Поздравляем! Ошибок больше нет.",
     .flags = kList,
     .name = u"Работа над ошибками",
     .start = &StartReview,
     .answer = &OnListRunAnswer,
     .headerLine = &ListRunHeaderLine},
    {.mode = MODE_MARATHON,
     .command = IDM_MARATHON,
     .quitQuestion = u"Завершить марафон?",
     .endText = u"Поздравляем! Марафон пройден!",
     .flags = kList,
     .name = u"Марафон",
     .start = &StartMarathon,
     .answer = &OnMarathonAnswer,
     .headerLine = &ListRunHeaderLine},
    {.mode = MODE_TOPICS,
     .command = IDM_TOPICS,
     .start = &OpenTopics,
     .pageMessage = &OnTopicsPageMessage},
    {.mode = MODE_TOPIC_RUN,
     .quitQuestion = u"Завершить тему?",
     .endText = u"Поздравляем! Тема пройдена!",
     .flags = kList,
     .name = u"Тема",
     .answer = &OnListRunAnswer,
     .headerLine = &ListRunHeaderLine,
     .endPage = &EndTopicRun},
    {.mode = MODE_SPACED_REVIEW,
     .command = IDM_SPACED_REVIEW,
     .quitQuestion = u"Завершить повторение?",
     .endText = u"Повторение на сегодня закончено.",
     .flags = kList,
     .name = u"Повторение",
     .start = &StartSpacedReview,
     .answer = &OnListRunAnswer,
     .headerLine = &ListRunHeaderLine},
    {.mode = MODE_HARDEST,
     .command = IDM_HARDEST,
     .quitQuestion = u"Завершить сложные вопросы?",
     .endText = u"Поздравляем! Сложные вопросы пройдены.",
     .flags = kList,
     .name = u"Сложные вопросы",
     .start = &StartHardest,
     .answer = &OnListRunAnswer,
     .headerLine = &ListRunHeaderLine},
    {.mode = MODE_FAVOURITES,
     .command = IDM_FAVOURITES,
     .quitQuestion = u"Завершить избранное?",
     .endText = u"Избранные вопросы пройдены.",
     .flags = kList,
     .name = u"Избранное",
     .start = &StartFavourites,
     .answer = &OnListRunAnswer,
     .headerLine = &ListRunHeaderLine},
    {.mode = MODE_WEAK_POINTS,
     .command = IDM_WEAK_POINTS,
     .start = &OpenWeakPoints,
     .pageMessage = &OnWeakPointsPageMessage},
    {.mode = MODE_WEAK_POINT_RUN,
     .quitQuestion = u"Завершить слабое место?",
     .endText = u"Поздравляем! Вопросы пройдены.",
     .flags = kList,
     .name = u"Слабое место",
     .answer = &OnListRunAnswer,
     .headerLine = &ListRunHeaderLine,
     .endPage = &EndWeakPointRun},
    {.mode = MODE_PROGRESS, .command = IDM_PROGRESS, .start = &ShowProgress},
    {.mode = MODE_REF_SIGNS, .command = IDM_REF_SIGNS, .start = &OpenSigns},
    {.mode = MODE_REF_MARKINGS, .command = IDM_REF_MARKINGS, .start = &OpenMarkings},
    {.mode = MODE_REF_FINES, .command = IDM_REF_FINES, .start = &OpenFines},
};

}  // namespace

std::span<const ModeRow> ModeRows() { return kModes; }

const ModeRow& RowOf(Mode mode) {
    for (const ModeRow& row : kModes)
        if (row.mode == mode) return row;
    return kModes[MODE_IDLE];
}

const ModeRow* RowOfCommand(hh::UINT id) {
    if (id == 0) return nullptr;
    for (const ModeRow& row : kModes)
        if (row.command == id) return &row;
    return nullptr;
}
