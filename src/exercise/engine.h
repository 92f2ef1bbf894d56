// The exercise engine: the dispatcher that sees every message of the main
// window first, the switch between modes, answering and scoring, and the
// one-second run clock.
#pragma once

#include <cstdint>

#include "exercise/modes.h"
#include "platform/types.h"

struct AppCore;

// Application-defined messages to the main window.
constexpr hh::UINT MSG_ANSWER_CHOSEN = 3024;   // wParam: answer position 1..6
constexpr hh::UINT MSG_TICKET_CHOSEN = 3025;   // wParam: ticket 1..40
constexpr hh::UINT MSG_LINK_ACTIVATED = 3027;  // wParam: link number (2: the web site)

// The run clock: one timer on the main window for its whole life.
constexpr hh::UINT_PTR CLOCK_TIMER_ID = 1976;
constexpr hh::UINT CLOCK_PERIOD_MS = 1000;
constexpr std::int64_t EXAM_TIME_LIMIT = 1200;  // seconds
constexpr std::int32_t EXAM_MAX_MISTAKES = 2;   // a third wrong answer fails the run
constexpr std::int64_t FILE_TIME_UNITS_PER_SECOND = 10000000;

// Handles menu commands, digit keys and the application-defined messages;
// hands everything else but the other menu commands (left to the window
// procedure) to the screen host. A consumed message has its number set to 0.
// The result carries nothing.
int HandleAppMessage(AppCore& app, hh::UINT& message, hh::WPARAM& wParam, hh::LPARAM& lParam);
// Leaves the current mode for newMode, asking first when a run is in
// progress; the caller reads the bank's mode to learn whether it happened.
void SwitchMode(AppCore& app, Mode newMode);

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

// The clock timer's callback: repaints the question header and ends an exam
// whose time is up. All arguments are ignored.
void OnClockTimer(hh::HWND window, hh::UINT message, hh::UINT_PTR id, hh::DWORD tickCount);

// Whole seconds elapsed since the run's clock started (negative when the
// clock was set back).
std::int64_t RunElapsedSeconds();
// The main window bound to the application object's screen host, or null.
hh::HWND MainWindowOf(const AppCore& app);
// Asks for the whole client area of that window to be repainted, background
// erased first.
void InvalidateMainWindow(const AppCore& app);
