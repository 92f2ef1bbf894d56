// The result page of the examination under today's rule and the topics page.
#include <deque>
#include <memory>
#include <string>

#include "data/question_bank.h"
#include "exercise/engine.h"
#include "exercise/practice.h"
#include "pages/page_common.h"
#include "pages/pages.h"
#include "ui/button.h"
#include "ui/labels.h"

namespace {

constexpr hh::COLORREF kBlue = palette::HEADING;
constexpr hh::COLORREF kBlack = palette::TEXT;
constexpr hh::COLORREF kGreen = palette::PASSED;
constexpr hh::COLORREF kRed = palette::FAILED;
constexpr hh::COLORREF kTopicPressed = palette::GOOD;

// Texts of the page on screen: labels and buttons do not copy theirs. A
// deque keeps every text in place while more are added.
std::deque<std::u16string>& PageTexts() {
    static std::deque<std::u16string> texts;
    return texts;
}

const hh::WCHAR* Keep(std::u16string text) {
    return PageTexts().emplace_back(std::move(text)).c_str();
}

void AddLabel(Panel& panel, const hh::WCHAR* text, hh::COLORREF color,
              std::int32_t align = ALIGN_LEFT) {
    auto label = std::make_unique<TextLabel>(text, color);
    label->align = align;
    panel.AddChild(std::move(label));
}

std::u16string Or(const hh::WCHAR* text) { return text != nullptr ? text : u""; }

}  // namespace

void ShowOfficialResultPage(AppCore& app) {
    const OfficialOutcome& outcome = LastOfficialOutcome();
    BeginPage(app, true);
    PageTexts().clear();
    Panel& panel = *app.rootPanel;
    AddLabel(panel, outcome.passed ? u"Экзамен сдан" : u"Экзамен не сдан",
             outcome.passed ? kGreen : kRed, ALIGN_CENTER);
    AddLabel(panel, outcome.reason, kBlack, ALIGN_CENTER);
    AddLabel(panel,
             Keep(u"Правильных ответов: " + DecimalText(static_cast<std::size_t>(outcome.right)) +
                  u" из " + DecimalText(static_cast<std::size_t>(outcome.answered))),
             kBlack, ALIGN_CENTER);
    panel.AddChild(std::make_unique<Widget>(5));
    if (!outcome.mistakes.empty()) AddLabel(panel, u"Ошибки", kBlue);
    for (const OfficialMistake& m : outcome.mistakes) {
        const Question& q = *m.question;
        AddLabel(panel,
                 Keep(u"Вопрос " + DecimalText(static_cast<std::size_t>(q.ticket)) + u"-" +
                      DecimalText(static_cast<std::size_t>(q.number))),
                 kBlue);
        AddLabel(panel, q.text ? q.text.get() : u"", kBlack);
        AddLabel(panel, Keep(u"Ваш ответ: " + Or(m.chosen)), kRed);
        AddLabel(panel, Keep(u"Правильный ответ: " + Or(m.correct)), kGreen);
        AddLabel(panel, Keep(u"Подсказка: " + Or(q.hint ? q.hint.get() : nullptr)), kBlack);
        panel.AddChild(std::make_unique<Widget>(5));
    }
    InvalidateMainWindow(app);
}

void ShowTopicsPage(AppCore& app) {
    const std::vector<Topic>& topics = BankTopics(*app.bank);
    BeginPage(app, true);
    PageTexts().clear();
    Panel& panel = *app.rootPanel;
    AddLabel(panel, u"Темы", kBlue, ALIGN_CENTER);
    panel.AddChild(std::make_unique<Widget>(5));
    if (topics.empty()) {
        AddLabel(panel, u"В этом наборе вопросов нет тем.", kBlack);
        return;
    }
    for (std::size_t i = 0; i < topics.size(); ++i) {
        std::size_t learned = 0;
        for (int entry : topics[i].entries)
            learned += QuestionLearned(app.settings.questionStats[entry]);
        const hh::WCHAR* text =
            Keep(topics[i].name + u"\nВопросов: " + DecimalText(topics[i].entries.size()) +
                 u", выучено: " + DecimalText(learned));
        panel.AddChild(std::make_unique<Button>(text, nullptr, static_cast<std::int32_t>(i + 1),
                                                kBlack, kTopicPressed, MSG_TOPIC_CHOSEN));
    }
}
