// What the application shows, and the table of the modes: one row per mode
// says how the engine treats it.
//
// A new mode is one row, one file of its own, one menu item and one help
// section:
//   1. its number below and a row in `kModes` (exercise/modes.cpp): its
//      command, texts, flags and hooks;
//   2. its own file in src/exercise/ with the hooks the row names;
//   3. its IDM_* command in resources/resource_ids.h and its item in the
//      menu of resources/resources.cpp;
//   4. its section on the help page (pages/info_pages.cpp).
// The engine asks the row for everything else: whether leaving asks first,
// the ticket chooser, the colours, the clock, the header line and the end.
//
// A list run (training rules over a list of its own): a quit question, an
// end text, a name for the history, MODE_LIST_RUN | MODE_KEEPS_CLOCK |
// MODE_IN_HISTORY, `start` handing its entries to BeginListRun
// (exercise/list_run.h), `answer` = OnListRunAnswer (or its own calling
// ListRunAnswer) and `headerLine` = ListRunHeaderLine.
// A page mode (like the topics): no quit question, `start` building its page
// in pages/, its buttons sending a message of MSG_PAGE_FIRST..MSG_PAGE_LAST
// (ui/messages.h) to its `pageMessage`, which may start a run by setting the
// run's mode; that run's `endPage` may come back to the page.
// An exam-like run: `start` (or MODE_ASKS_TICKET and `ticketChosen`) with
// its state in the run object (exercise/run.h), `answer`, `tick`,
// MODE_COUNTS_DOWN with `secondsLeft`, MODE_EXAM_COLOURS and an `endPage`
// for its result; with MODE_IN_HISTORY and a name, its end calls
// RecordRunEnd (exercise/progress.h) with whether it passed and why.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/types.h"

struct AppCore;
struct Question;

enum Mode : std::int32_t {
    MODE_TRAINING = 0,
    MODE_LEARNING = 1,
    MODE_EXAM = 2,
    MODE_IDLE = 3,  // the main page
    MODE_HELP = 4,
    MODE_STATISTICS = 6,
    MODE_OTHER_PROGRAMS = 7,
    // Practice modes beside the three classic runs.
    MODE_OFFICIAL_EXAM = 8,    // today's examination rule: blocks, additional questions
    MODE_REVIEW = 9,           // the questions not learned yet
    MODE_MARATHON = 10,        // every question once, kept across restarts
    MODE_TOPICS = 11,          // the topic chooser page
    MODE_TOPIC_RUN = 12,       // one topic's questions
    MODE_SPACED_REVIEW = 13,   // the questions due today on the repetition schedule
    MODE_HARDEST = 14,         // the twenty answered right least often
    MODE_FAVOURITES = 15,      // the questions the learner marked
    MODE_WEAK_POINTS = 16,     // the page of rule points by mistakes
    MODE_WEAK_POINT_RUN = 17,  // one rule point's questions
    MODE_PROGRESS = 18,        // the progress page: history, charts, the readiness forecast
    // The reference of the container: its lists of groups.
    MODE_REF_SIGNS = 20,
    MODE_REF_MARKINGS = 21,
    MODE_REF_FINES = 22,
};

// What a row's flags say about its mode.
enum ModeFlag : unsigned {
    MODE_ASKS_TICKET = 1u << 0,       // the switch shows the ticket chooser first
    MODE_EXAM_COLOURS = 1u << 1,      // pressed answers tell nothing (pale yellow)
    MODE_COUNTS_DOWN = 1u << 2,       // the header shows the time left (row's secondsLeft)
    MODE_KEEPS_CLOCK = 1u << 3,       // a declined leave keeps the run's clock
    MODE_LIST_RUN = 1u << 4,          // training rules over the run object's list
    MODE_COMMAND_RESTARTS = 1u << 5,  // its command restarts the run clock, confirmed or not
    // The classic rules (rows without an answer hook):
    MODE_DRAWS_AT_RANDOM = 1u << 6,  // NextQuestion draws from all tickets, without end
    MODE_WALKS_TICKET = 1u << 7,     // NextQuestion walks the chosen ticket, 20 questions
    MODE_NO_HINTS = 1u << 8,         // a wrong answer shows no hint; the third fails the run
    MODE_PASS_BOX = 1u << 9,         // the end shows the pass or fail box
    // "Справка к вопросу" lists what the question on screen cites.
    MODE_CITES_QUESTION = 1u << 10,
    MODE_IN_HISTORY = 1u << 11,  // its finished runs go into the learner's history
};

struct ModeRow {
    Mode mode = MODE_IDLE;
    hh::UINT command = 0;  // its menu command; 0 for none
    // Asked before leaving; null: not a run, nothing asked.
    const hh::WCHAR* quitQuestion = nullptr;
    const hh::WCHAR* endText = nullptr;  // the box at a list run's end; null for none
    unsigned flags = 0;                  // ModeFlag bits
    // Its name in the learner's history (MODE_IN_HISTORY); null: "Занятие".
    const hh::WCHAR* name = nullptr;

    // Hooks; null where the mode has none. All run on the one thread.
    // enter: inside the switch, before the window is invalidated (training's
    // first question). start: after a confirmed switch, the mode's own page
    // or run.
    void (*enter)(AppCore& app) = nullptr;
    void (*start)(AppCore& app) = nullptr;
    // A ticket chosen on the chooser (null: the classic run of the ticket).
    void (*ticketChosen)(AppCore& app, int ticket) = nullptr;
    // A message of the mode's own page (MSG_* of ui/messages.h); true when handled.
    bool (*pageMessage)(AppCore& app, hh::UINT message, hh::WPARAM wParam) = nullptr;
    // An answer, counted and saved already (null: the classic rules of
    // training, learning and exam).
    void (*answer)(AppCore& app, Question& q, int k, bool right) = nullptr;
    // The clock's tick while the clock runs.
    void (*tick)(AppCore& app) = nullptr;
    // The second line of the question header ("" or null: none).
    std::u16string (*headerLine)(const AppCore& app) = nullptr;
    // Seconds left, for MODE_COUNTS_DOWN.
    std::int64_t (*secondsLeft)(const AppCore& app) = nullptr;
    // After the run ended (its box shown, the counters reset): sets the
    // mode that follows and builds its page (null: the main page).
    void (*endPage)(AppCore& app) = nullptr;
};

// Every row, in mode order.
std::span<const ModeRow> ModeRows();
// The row of a mode; MODE_IDLE's for a number the table lacks.
const ModeRow& RowOf(Mode mode);
// The row whose command is id, or null.
const ModeRow* RowOfCommand(hh::UINT id);

inline bool HasFlag(Mode mode, ModeFlag flag) { return (RowOf(mode).flags & flag) != 0; }
// A run: leaving asks first, the digit keys answer, the page shows the scroll arrow.
inline bool IsRunMode(Mode mode) { return RowOf(mode).quitQuestion != nullptr; }
inline bool IsListRunMode(Mode mode) { return HasFlag(mode, MODE_LIST_RUN); }
