// The marathon: a list run over every filled place once, in an order drawn
// at its start and kept in its file across restarts.
#include <string>

#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/list_run.h"
#include "exercise/marathon.h"
#include "pages/pages.h"
#include "platform/window.h"
#include "ui/full_screen.h"

namespace {

constexpr hh::UINT kQuestionFlags = hh::MB_YESNO | hh::MB_ICONEXCLAMATION;

// After each right answer: the file follows; gone once the marathon is through.
void KeepProgress(const ListRun& run) {
    if (run.done >= run.entries.size()) DeleteMarathon();
    else SaveMarathon({run.entries, run.done});
}

}  // namespace

void StartMarathon(AppCore& app) {
    MarathonProgress progress;
    if (LoadMarathon(*app.bank, &progress) && progress.done > 0) {
        const std::u16string question =
            u"Продолжить марафон с того места, где Вы остановились? Пройдено " +
            DecimalText(progress.done) + u" из " + DecimalText(progress.order.size()) + u".";
        if (ShowModalBox(MainWindowOf(app), question.c_str(), u"Вирескален", kQuestionFlags) !=
            hh::IDYES)
            progress = NewMarathon(*app.bank);
    } else {
        progress = NewMarathon(*app.bank);
    }
    SaveMarathon(progress);
    ShowSettingsNotice(app);
    BeginListRun(app, std::move(progress.order), progress.done);
}

void OnMarathonAnswer(AppCore& app, Question& q, int, bool right) {
    ListRunAnswer(app, q, right, &KeepProgress);
    ShowSettingsNotice(app);  // a failure to keep the file, once a run
}
