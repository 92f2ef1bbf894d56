#include <memory>

#include "core/paths.h"
#include "data/question_bank.h"
#include "exercise/engine.h"
#include "exercise/selection.h"
#include "pages/page_common.h"
#include "pages/pages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/button.h"
#include "ui/labels.h"
#include "ui/picture.h"

namespace {
constexpr hh::COLORREF kBlue = palette::HEADING;
constexpr hh::COLORREF kExamPressed = palette::NEUTRAL;  // tells nothing
constexpr hh::COLORREF kRightPressed = palette::GOOD;
constexpr hh::COLORREF kWrongPressed = palette::POOR;
}  // namespace

void ShowQuestion(AppCore& app, Question* q) {
    if (q == nullptr) return;
    const int screenHeight = hh::GetSystemMetrics(hh::SM_CYSCREEN);
    ShuffleAnswers(*q);
    clockRunning = true;
    BeginPage(app, true);
    hh::FormatW(questionCaption, sizeof questionCaption / sizeof questionCaption[0],
                u"Вопрос %d-%d", q->ticket, q->number);

    Panel& panel = *app.rootPanel;
    questionHeader = panel.AddChild(MakeQuestionHeader(app, kBlue));
    panel.AddChild(std::make_unique<ShapeWidget>(2, SHAPE_LINE));
    if (q->picturePath != nullptr) {
        auto picture = std::make_unique<PictureWidget>(q->picturePath);
        picture->SetX(0);
        panel.AddChild(std::move(picture));
    }
    panel.AddChild(std::make_unique<Widget>(2));
    // A question the bank left without text is shown without one.
    panel.AddChild(std::make_unique<TextLabel>(q->text ? q->text.get() : u"", kBlue));
    panel.AddChild(std::make_unique<Widget>(2));

    const std::int32_t minHeight = screenHeight * 10 / 90;
    for (int slot = 1; slot <= MAX_ANSWERS && q->answers[slot - 1]; ++slot) {
        const bool exam = app.bank->mode == MODE_EXAM || app.bank->mode == MODE_OFFICIAL_EXAM;
        const hh::COLORREF pressed = exam                       ? kExamPressed
                                     : slot == q->correctAnswer ? kRightPressed
                                                                : kWrongPressed;
        auto button =
            std::make_unique<Button>(q->answers[slot - 1].get(), app.answerIcons[slot - 1], slot,
                                     palette::TEXT, pressed, MSG_ANSWER_CHOSEN);
        button->SetPictureAlign(1);
        button->minHeight = minHeight;
        panel.AddChild(std::move(button));
    }
}
