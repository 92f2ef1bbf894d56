// The page builders: each clears the one root panel and fills it anew.
#pragma once

#include <memory>

#include "platform/types.h"

struct AppCore;
struct Question;
class ClockLabel;

// The program's name, the emblem about the middle and the link to the web
// site. Does not repaint: the callers invalidate the window.
void ShowMainPage(AppCore& app);
// "Выберите билет" and the grid of the 40 tickets; stops the run clock.
void ShowTicketChooser(AppCore& app);
// The question page of q (nothing for null): header with the run clock,
// picture, text and one button per answer in a new random order. Starts the
// run clock. The caller invalidates the window.
void ShowQuestion(AppCore& app, Question* q);
// One bar per ticket with the number of its learned questions; repaints.
void ShowStatisticsPage(AppCore& app);
// The help page and the page about the mobile version; both repaint.
void ShowHelpPage(AppCore& app);
void ShowOtherProgramsPage(AppCore& app);
// Opens the web site in the desktop's browser; failures are silent.
void OpenWebSite();
// A box with the available physical memory in whole kibibytes.
void ShowMemoryInfo(AppCore& app);

// The number of learned questions (answered, and right more than 80 per
// cent of the time) of each ticket.
void CountLearned(const AppCore& app, int learned[40]);

// The question page's header for the bank's mode: the plain caption with the
// run clock, or in the practice modes a second caption line and, in the
// examination under today's rule, the time left.
std::unique_ptr<ClockLabel> MakeQuestionHeader(AppCore& app, hh::COLORREF color);
// The result of the examination under today's rule: passed or failed, the
// rule that decided, and every mistake with the answers and the hint.
// Repaints.
void ShowOfficialResultPage(AppCore& app);
// The question set's topics, each a button with its numbers of questions
// and of learned ones (or a line saying there are none). Does not repaint.
void ShowTopicsPage(AppCore& app);
