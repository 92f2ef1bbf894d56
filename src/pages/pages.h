// The page builders: each clears the one root panel and fills it anew from
// what it is handed.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "data/settings_record.h"
#include "platform/types.h"
#include "ui/labels.h"

class Panel;
class ScreenHost;
struct Question;

// Where pages are built: the screen host and its root panel (owned by the
// application object), the question header on screen and the texts of the
// page on screen (labels and buttons do not copy theirs; a deque keeps each
// text in place while more are added).
struct PageSite {
    ScreenHost* host = nullptr;
    Panel* panel = nullptr;
    ClockLabel* header = nullptr;  // the question page's header, null on other pages
    std::deque<std::u16string> texts;

    // Keeps a text for as long as the page is on screen.
    const hh::WCHAR* Keep(std::u16string text) {
        return texts.emplace_back(std::move(text)).c_str();
    }
};

// The program's name, the emblem about the middle and the link to the web
// site. Does not repaint: the callers invalidate the window.
void ShowMainPage(PageSite& site);
// "Выберите билет" and the grid of the 40 tickets.
void ShowTicketChooser(PageSite& site);

// How the question page looks in the mode on screen.
struct QuestionLook {
    const std::array<hh::HBITMAP, 6>* answerIcons = nullptr;  // the badges 1 to 6
    bool examColours = false;                                 // pressed answers tell nothing
    std::u16string caption;  // the header's caption, its lines separated by "\n"
    ClockText time;          // the header's time at the right
};
// The question page of q (its answers shuffled already): header, picture,
// text and one button per answer. The caller invalidates the window.
void ShowQuestion(PageSite& site, const Question& q, const QuestionLook& look);
// One bar per ticket with the number of its learned questions; repaints.
void ShowStatisticsPage(PageSite& site, const SettingsRecord& settings);
// The help page and the page about the mobile version; both repaint.
void ShowHelpPage(PageSite& site);
void ShowOtherProgramsPage(PageSite& site);
// Opens the web site in the desktop's browser; failures are silent.
void OpenWebSite();
// A box with the available physical memory in whole kibibytes.
void ShowMemoryInfo(hh::HWND owner);

// n in decimal digits.
std::u16string DecimalText(std::size_t n);

// The number of learned questions of each ticket.
void CountLearned(const SettingsRecord& settings, int learned[40]);

// How the last examination under today's rule ended, for its result page.
struct OfficialMistake {
    const Question* question = nullptr;
    const hh::WCHAR* chosen = nullptr;   // the learner's answer (owned by the question)
    const hh::WCHAR* correct = nullptr;  // the correct answer
};
struct OfficialOutcome {
    bool passed = false;
    const hh::WCHAR* reason = u"";  // the rule that decided, in plain words
    int answered = 0;
    int right = 0;
    std::vector<OfficialMistake> mistakes;
};
// Its result page: passed or failed, the rule that decided, and every
// mistake with the answers and the hint. Repaints.
void ShowOfficialResultPage(PageSite& site, const OfficialOutcome& outcome);

// What the progress page shows, gathered by the exercise engine.
struct ProgressExam {
    int right = 0;
    int asked = 0;
    int passMark = 0;  // right answers needed
    bool passed = false;
};
struct ProgressRun {
    int year = 0, month = 0, day = 0;
    const hh::WCHAR* mode = u"";  // the mode's name
    int asked = 0;
    int right = 0;
    bool passed = false;
    bool exam = false;            // an exam (passed or not), else a list run
    const hh::WCHAR* rule = u"";  // the rule that decided, "" when unknown
};
struct ProgressView {
    std::vector<ProgressExam> exams;  // the last ones for the chart, oldest first
    int examsPassed = 0;              // exams in the history, and passed of them
    int examsTotal = 0;
    std::vector<int> learnedByDay;  // the days of the chart, oldest first; -1: no count yet
    int learned = 0;                // learned now, of the set's questions
    int questions = 0;
    // The readiness forecast.
    bool forecastReady = false;  // false: too few answers for a figure
    int forecastPercent = 0;
    int forecastExams = 0;
    int answered = 0;  // questions answered at least once, and how many the forecast needs
    int needed = 0;
    std::vector<ProgressRun> recent;  // the last runs, newest first
};
// The days and exams the progress page's charts show.
constexpr int PROGRESS_CHART_DAYS = 30;
constexpr int PROGRESS_CHART_EXAMS = 30;
// The progress page: the chart of the last exams against their pass mark,
// the learned questions by day, the totals, the readiness forecast and the
// last runs. Repaints.
void ShowProgressPage(PageSite& site, const ProgressView& view);

// A topic's button on the topics page.
struct TopicSummary {
    std::u16string name;
    std::size_t questions = 0;
    std::size_t learned = 0;
};
// The question set's topics, each a button with its numbers of questions
// and of learned ones (or a line saying there are none). Does not repaint.
void ShowTopicsPage(PageSite& site, const std::vector<TopicSummary>& topics);

// A group's button on the weak points page.
struct WeakSummary {
    std::u16string name;
    std::size_t mistakes = 0;
    std::size_t answers = 0;
};
// The rule points by the learner's mistakes, then the questions whose hints
// cite none, by topic: each a button "ошибок: N из M" whose message
// MSG_WEAK_POINT_CHOSEN carries its number, the points counted first (or a
// line saying there are no mistakes). Does not repaint.
void ShowWeakPointsPage(PageSite& site, const std::vector<WeakSummary>& points,
                        const std::vector<WeakSummary>& uncited);
