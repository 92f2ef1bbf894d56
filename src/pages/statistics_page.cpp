#include <memory>

#include "core/paths.h"
#include "data/question_bank.h"
#include "pages/page_common.h"
#include "pages/pages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/labels.h"
#include "ui/progress_bar.h"

void CountLearned(const SettingsRecord& settings, int learned[TICKET_COUNT]) {
    for (int t = 0; t < TICKET_COUNT; ++t) {
        learned[t] = 0;
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q)
            learned[t] += QuestionLearned(settings.questionStats[EntryIndex(t + 1, q + 1)]);
    }
}

void ShowStatisticsPage(PageSite& site, const SettingsRecord& settings) {
    int learned[TICKET_COUNT];
    CountLearned(settings, learned);
    BeginPage(site, true);
    Panel& panel = *site.panel;
    auto title = std::make_unique<TextLabel>(u"Статистика", palette::TEXT);
    title->align = ALIGN_CENTER;
    panel.AddChild(std::move(title));
    panel.AddChild(std::make_unique<Widget>(5));
    for (int t = 1; t <= TICKET_COUNT; ++t) {
        hh::WCHAR number[16];
        hh::FormatW(number, sizeof number / sizeof number[0], u"%d", t);
        panel.AddChild(std::make_unique<ProgressBar>(DuplicateString(number), 20,
                                                     QUESTIONS_PER_TICKET, learned[t - 1]));
    }
    InvalidateHostWindow(site.host);
}
