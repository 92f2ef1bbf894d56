// The result page of the examination under today's rule and the topics page.
#include <memory>
#include <string>

#include "data/question_bank.h"
#include "pages/page_common.h"
#include "pages/pages.h"
#include "ui/button.h"
#include "ui/labels.h"
#include "ui/messages.h"
#include "ui/picture.h"

namespace {

constexpr hh::COLORREF kBlue = palette::HEADING;
constexpr hh::COLORREF kBlack = palette::TEXT;
constexpr hh::COLORREF kGreen = palette::PASSED;
constexpr hh::COLORREF kRed = palette::FAILED;
constexpr hh::COLORREF kTopicPressed = palette::GOOD;

std::u16string Or(const hh::WCHAR* text) { return text != nullptr ? text : u""; }

}  // namespace

std::u16string DecimalText(std::size_t n) {
    std::u16string out;
    do {
        out.insert(out.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n != 0);
    return out;
}

void ShowOfficialResultPage(PageSite& site, const OfficialOutcome& outcome,
                            const PicturePreparer& picture) {
    BeginPage(site, true);
    Panel& panel = *site.panel;
    AddLabel(panel, outcome.passed ? u"Экзамен сдан" : u"Экзамен не сдан",
             outcome.passed ? kGreen : kRed, ALIGN_CENTER);
    AddLabel(panel, outcome.reason, kBlack, ALIGN_CENTER);
    AddLabel(
        panel,
        site.Keep(u"Правильных ответов: " + DecimalText(static_cast<std::size_t>(outcome.right)) +
                  u" из " + DecimalText(static_cast<std::size_t>(outcome.asked))),
        kBlack, ALIGN_CENTER);
    panel.AddChild(std::make_unique<Widget>(5));
    if (!outcome.mistakes.empty()) AddLabel(panel, u"Ошибки", kBlue);
    for (const OfficialMistake& m : outcome.mistakes) {
        const Question& q = *m.question;
        AddLabel(panel,
                 site.Keep(u"Вопрос " + DecimalText(static_cast<std::size_t>(q.ticket)) + u"-" +
                           DecimalText(static_cast<std::size_t>(q.number))),
                 kBlue);
        // The picture file is loaded as the widget is made, before the next
        // mistake's picture takes its place.
        if (const hh::WCHAR* path = picture ? picture(q) : nullptr) {
            auto shown = std::make_unique<PictureWidget>(path);
            shown->SetX(0);
            panel.AddChild(std::move(shown));
        }
        AddLabel(panel, q.text ? q.text.get() : u"", kBlack);
        AddLabel(panel,
                 m.chosen != nullptr ? site.Keep(u"Ваш ответ: " + Or(m.chosen)) : u"Нет ответа",
                 kRed);
        AddLabel(panel, site.Keep(u"Правильный ответ: " + Or(m.correct)), kGreen);
        AddLabel(panel, site.Keep(u"Подсказка: " + Or(q.hint ? q.hint.get() : nullptr)), kBlack);
        panel.AddChild(std::make_unique<Widget>(5));
    }
    InvalidateHostWindow(site.host);
}

void ShowTopicsPage(PageSite& site, const std::vector<TopicSummary>& topics) {
    BeginPage(site, true);
    Panel& panel = *site.panel;
    AddLabel(panel, u"Темы", kBlue, ALIGN_CENTER);
    panel.AddChild(std::make_unique<Widget>(5));
    if (topics.empty()) {
        AddLabel(panel, u"В этом наборе вопросов нет тем.", kBlack);
        return;
    }
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const hh::WCHAR* text =
            site.Keep(topics[i].name + u"\nВопросов: " + DecimalText(topics[i].questions) +
                      u", выучено: " + DecimalText(topics[i].learned));
        panel.AddChild(std::make_unique<Button>(text, nullptr, static_cast<std::int32_t>(i + 1),
                                                kBlack, kTopicPressed, MSG_TOPIC_CHOSEN));
    }
}
