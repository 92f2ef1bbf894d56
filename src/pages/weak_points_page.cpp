// The weak points page: the rule points by the learner's mistakes, then the
// questions whose hints cite no point, by topic.
#include <memory>
#include <string>

#include "pages/page_common.h"
#include "pages/pages.h"
#include "ui/button.h"
#include "ui/labels.h"
#include "ui/messages.h"

namespace {

constexpr hh::COLORREF kBlue = palette::HEADING;
constexpr hh::COLORREF kBlack = palette::TEXT;
constexpr hh::COLORREF kPressed = palette::GOOD;

void AddGroups(PageSite& site, const std::vector<WeakSummary>& groups, std::size_t firstNumber) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const WeakSummary& g = groups[i];
        const hh::WCHAR* text = site.Keep(g.name + u"\nошибок: " + DecimalText(g.mistakes) +
                                          u" из " + DecimalText(g.answers));
        site.panel->AddChild(std::make_unique<Button>(text, nullptr,
                                                      static_cast<std::int32_t>(firstNumber + i),
                                                      kBlack, kPressed, MSG_WEAK_POINT_CHOSEN));
    }
}

}  // namespace

void ShowWeakPointsPage(PageSite& site, const std::vector<WeakSummary>& points,
                        const std::vector<WeakSummary>& uncited) {
    BeginPage(site, true);
    Panel& panel = *site.panel;
    AddLabel(panel, u"Слабые места", kBlue, ALIGN_CENTER);
    panel.AddChild(std::make_unique<Widget>(5));
    if (points.empty() && uncited.empty()) {
        AddLabel(panel,
                 u"Ошибок пока нет. Здесь появятся пункты Правил, знаки и разметка, в вопросах "
                 u"по которым Вы ошибаетесь.",
                 kBlack);
        return;
    }
    if (!points.empty()) {
        AddLabel(panel, u"Пункты Правил, знаки и разметка", kBlue);
        AddGroups(site, points, 1);
    }
    if (!uncited.empty()) {
        AddLabel(panel, u"Вопросы без ссылки на пункт, по темам", kBlue);
        AddGroups(site, uncited, points.size() + 1);
    }
}
