// The one-second run clock: repaints the question header and hands the tick
// to the mode on screen (the exam ends when its 1200 seconds are up).
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/settings.h"
#include "ui/labels.h"

std::int64_t RunElapsedSeconds(const AppCore& app) { return app.run.clock.ElapsedSeconds(); }

void OnClockTimer(hh::HWND, hh::UINT, hh::UINT_PTR, hh::DWORD) {
    FlushSettingsIfDue();
    if (theApp == nullptr || !theApp->run.clock.running) return;
    AppCore& app = *theApp;
    const ModeRow& row = RowOf(app.run.mode);
    // Only a question page has a header; the main page of MODE_IDLE has none.
    if (app.page.header != nullptr) app.page.header->Invalidate();
    if (row.tick != nullptr) row.tick(app);
}

void OnExamTick(AppCore& app) {
    if (RunElapsedSeconds(app) >= EXAM_TIME_LIMIT) EndRun(app, true);
}
