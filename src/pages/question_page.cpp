#include <memory>

#include "core/paths.h"
#include "data/question_bank.h"
#include "pages/page_common.h"
#include "pages/pages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/button.h"
#include "ui/labels.h"
#include "ui/messages.h"
#include "ui/number_strip.h"
#include "ui/picture.h"

namespace {
constexpr hh::COLORREF kBlue = palette::HEADING;
constexpr hh::COLORREF kExamPressed = palette::NEUTRAL;  // tells nothing
constexpr hh::COLORREF kRightPressed = palette::GOOD;
constexpr hh::COLORREF kWrongPressed = palette::POOR;
}  // namespace

void ShowQuestion(PageSite& site, const Question& q, const QuestionLook& look) {
    const int screenHeight = hh::GetSystemMetrics(hh::SM_CYSCREEN);
    BeginPage(site, true);

    Panel& panel = *site.panel;
    if (!look.strip.empty())
        panel.AddChild(std::make_unique<NumberStrip>(look.strip, look.stripMessage));
    site.header = panel.AddChild(
        std::make_unique<ClockLabel>(DuplicateString(look.caption.c_str()), kBlue, look.time));
    site.header->timeShort = look.timeShort;
    panel.AddChild(std::make_unique<ShapeWidget>(2, SHAPE_LINE));
    if (q.picturePath != nullptr) {
        auto picture = std::make_unique<PictureWidget>(q.picturePath);
        picture->SetX(0);
        panel.AddChild(std::move(picture));
    }
    panel.AddChild(std::make_unique<Widget>(2));
    // A question the bank left without text is shown without one.
    panel.AddChild(std::make_unique<TextLabel>(q.text ? q.text.get() : u"", kBlue));
    panel.AddChild(std::make_unique<Widget>(2));

    const std::int32_t minHeight = screenHeight * 10 / 90;
    for (int slot = 1; slot <= MAX_ANSWERS && q.answers[slot - 1]; ++slot) {
        const hh::COLORREF pressed = look.examColours          ? kExamPressed
                                     : slot == q.correctAnswer ? kRightPressed
                                                               : kWrongPressed;
        const hh::HBITMAP icon =
            look.answerIcons != nullptr ? (*look.answerIcons)[slot - 1] : nullptr;
        auto button = std::make_unique<Button>(q.answers[slot - 1].get(), icon, slot, palette::TEXT, pressed,
                                               MSG_ANSWER_CHOSEN);
        button->SetPictureAlign(1);
        button->minHeight = minHeight;
        panel.AddChild(std::move(button));
    }
}
