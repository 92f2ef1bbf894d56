// The table of the modes. See exercise/modes.h for what a row says and the
// recipe for a new mode.
#include "exercise/modes.h"

#include <iterator>

#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/list_run.h"
#include "exercise/marathon.h"
#include "exercise/official_exam.h"
#include "exercise/topics.h"
#include "pages/pages.h"
#include "resources/resource_ids.h"

namespace {

void ShowStatistics(AppCore& app) { ShowStatisticsPage(app.page, app.settings); }
void ShowHelp(AppCore& app) { ShowHelpPage(app.page); }
void ShowOtherPrograms(AppCore& app) { ShowOtherProgramsPage(app.page); }

constexpr unsigned kTicket = MODE_ASKS_TICKET | MODE_WALKS_TICKET | MODE_PASS_BOX;
constexpr unsigned kExam = MODE_ASKS_TICKET | MODE_EXAM_COLOURS;
constexpr unsigned kList = MODE_LIST_RUN | MODE_KEEPS_CLOCK;

// clang-format off
const ModeRow kModes[] = {
    // mode, command, quit question, end text, flags,
    // enter, start, ticketChosen, pageMessage, answer, tick, headerLine, secondsLeft, endPage
    {MODE_TRAINING, IDM_TRAINING, u"Завершить тренировку?", nullptr,
     MODE_COMMAND_RESTARTS | MODE_DRAWS_AT_RANDOM,
     &StartTraining, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MODE_LEARNING, IDM_LEARNING, u"Завершить обучение?", nullptr,
     kTicket | MODE_COMMAND_RESTARTS,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MODE_EXAM, IDM_EXAM, u"Завершить экзамен?", nullptr,
     kTicket | kExam | MODE_NO_HINTS | MODE_COMMAND_RESTARTS,
     nullptr, nullptr, nullptr, nullptr, nullptr, &OnExamTick, nullptr, nullptr, nullptr},
    {MODE_IDLE, 0, nullptr, nullptr, 0,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MODE_HELP, IDM_HELP, nullptr, nullptr, 0,
     nullptr, &ShowHelp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MODE_STATISTICS, IDM_STATISTICS, nullptr, nullptr, 0,
     nullptr, &ShowStatistics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MODE_OTHER_PROGRAMS, IDM_OTHER_PROGRAMS, nullptr, nullptr, 0,
     nullptr, &ShowOtherPrograms, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {MODE_OFFICIAL_EXAM, IDM_OFFICIAL_EXAM, u"Завершить экзамен?", nullptr,
     kExam | MODE_COUNTS_DOWN | MODE_KEEPS_CLOCK,
     nullptr, nullptr, &StartOfficialExam, nullptr, &OnOfficialAnswer, &OnOfficialExamTick,
     &OfficialHeaderLine, &OfficialExamSecondsLeft, &ShowOfficialResult},
    {MODE_REVIEW, IDM_REVIEW, u"Завершить работу над ошибками?",
     u"Поздравляем! Ошибок больше нет.", kList,
     nullptr, &StartReview, nullptr, nullptr, &OnListRunAnswer, nullptr, &ListRunHeaderLine,
     nullptr, nullptr},
    {MODE_MARATHON, IDM_MARATHON, u"Завершить марафон?", u"Поздравляем! Марафон пройден!", kList,
     nullptr, &StartMarathon, nullptr, nullptr, &OnMarathonAnswer, nullptr, &ListRunHeaderLine,
     nullptr, nullptr},
    {MODE_TOPICS, IDM_TOPICS, nullptr, nullptr, 0,
     nullptr, &OpenTopics, nullptr, &OnTopicsPageMessage, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {MODE_TOPIC_RUN, 0, u"Завершить тему?", u"Поздравляем! Тема пройдена!", kList,
     nullptr, nullptr, nullptr, nullptr, &OnListRunAnswer, nullptr, &ListRunHeaderLine, nullptr,
     &EndTopicRun},
};
// clang-format on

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
