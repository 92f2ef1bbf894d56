// The exercise engine: the dispatcher that sees every message of the main
// window first, the switch between modes, answering and scoring, and the
// one-second run clock. Only the engine starts and stops the clock.
#pragma once

#include <cstdint>

#include "exercise/modes.h"
#include "platform/types.h"
#include "ui/messages.h"

struct AppCore;
struct Question;

// The run clock: one timer on the main window for its whole life.
constexpr hh::UINT_PTR CLOCK_TIMER_ID = 1976;
constexpr hh::UINT CLOCK_PERIOD_MS = 1000;
constexpr std::int64_t EXAM_TIME_LIMIT = 1200;  // seconds
constexpr std::int32_t EXAM_MAX_MISTAKES = 2;   // a third wrong answer fails the run

// Handles menu commands, digit keys and the application-defined messages;
// hands everything else but the other menu commands (left to the window
// procedure) to the screen host. A consumed message has its number set to 0.
// The result carries nothing.
int HandleAppMessage(AppCore& app, hh::UINT& message, hh::WPARAM& wParam, hh::LPARAM& lParam);
// Leaves the current mode for newMode, asking first when a run is in
// progress, and builds the new mode's first page. False when the learner
// declined.
bool SwitchMode(AppCore& app, Mode newMode);

// The learner picked answer position k (1..6) of the question on screen.
void OnAnswer(AppCore& app, int k);
// The statistics file's notice for the learner, if there is one, in a box.
void ShowSettingsNotice(AppCore& app);
// The hint of the question on screen, in a modal box.
void ShowHint(AppCore& app);
// The pass or fail box of the learning or exam run that is ending.
void ShowExamResult(AppCore& app, bool timeUp);
// Ends the run on screen: stops the clock, shows the result (timeUp: the
// exam's time ran out), and goes back to the main page.
void EndRun(AppCore& app, bool timeUp);

// The question page of q in the mode on screen: its answers shuffled, the
// header by the mode's row; the clock runs. The caller invalidates.
void ShowRunQuestion(AppCore& app, Question& q);
// The same page again, its answers in the order they had.
void ShowRunQuestionAsItWas(AppCore& app, Question& q);
// The question on screen built again as it stands, repainted; nothing
// without a run's question.
void RedrawRunQuestion(AppCore& app);
// The run clock: started from now and running, or stopped.
void StartRunClock(AppCore& app);
void StopRunClock(AppCore& app);
// After a run ended (its box shown and the clock stopped): the counters
// reset, the page of the row's endPage (else the main page), repainted.
void LeaveRun(AppCore& app);

// The clock timer's callback: repaints the question header and hands the
// tick to the mode's row. All arguments are ignored.
void OnClockTimer(hh::HWND window, hh::UINT message, hh::UINT_PTR id, hh::DWORD tickCount);
// Whole seconds elapsed since the run's clock started (negative when the
// clock was set back).
std::int64_t RunElapsedSeconds(const AppCore& app);

// The hooks of training and the exam, named by the table.
void StartTraining(AppCore& app);
void OnExamTick(AppCore& app);
