// The one-second run clock: repaints the question header and ends an exam
// whose 1200 seconds are up.
#include "core/app_core.h"
#include "data/question_bank.h"
#include "exercise/engine.h"
#include "exercise/practice.h"
#include "exercise/run_state.h"
#include "exercise/settings.h"
#include "ui/labels.h"

std::int64_t RunElapsedSeconds() {
    const auto elapsed = static_cast<std::int64_t>(GetNowFileTime() - GetRunStartTime());
    return elapsed / FILE_TIME_UNITS_PER_SECOND;
}

void OnClockTimer(hh::HWND, hh::UINT, hh::UINT_PTR, hh::DWORD) {
    FlushSettingsIfDue();
    if (!clockRunning || theApp == nullptr) return;
    AppCore& app = *theApp;
    const Mode mode = app.bank->mode;
    if (mode != MODE_IDLE && questionHeader != nullptr) questionHeader->Invalidate();
    if (mode == MODE_EXAM && RunElapsedSeconds() >= EXAM_TIME_LIMIT) EndRun(app, true);
    if (mode == MODE_OFFICIAL_EXAM) OnOfficialExamTick(app);
}
