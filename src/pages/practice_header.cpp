// The question page's header in the practice modes: the caption with a
// second line (an additional question's number, or a list run's count done
// and left) and, in the examination under today's rule, the time left
// counting down instead of the time elapsed.
#include <memory>
#include <string>

#include "core/app_core.h"
#include "core/paths.h"
#include "data/question_bank.h"
#include "exercise/practice.h"
#include "exercise/run_state.h"
#include "pages/pages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "ui/labels.h"

namespace {

class CountdownHeader : public ClockLabel {
public:
    using ClockLabel::ClockLabel;

    void Paint(hh::HDC given) override {
        hh::HDC dc = given != nullptr ? given : Surface();
        if (dc == nullptr) return;
        PrepareText(dc);
        hh::Rect box = TextBox();
        const std::int64_t left = OfficialExamSecondsLeft();
        hh::WCHAR shown[64];
        hh::FormatW(shown, sizeof shown / sizeof shown[0], u"Осталось %02d:%02d",
                    static_cast<int>(left / 60), static_cast<int>(left % 60));
        hh::Rect timeBox = box;
        hh::DrawTextW(dc, shown, -1, &timeBox, hh::DT_RIGHT | hh::DT_WORDBREAK);
        if (text != nullptr) hh::DrawTextW(dc, text, -1, &box, hh::DT_WORDBREAK);
    }
};

}  // namespace

std::unique_ptr<ClockLabel> MakeQuestionHeader(AppCore& app, hh::COLORREF color) {
    const Mode mode = app.bank->mode;
    if (!IsPracticeRunMode(mode))
        return std::make_unique<ClockLabel>(DuplicateString(questionCaption), color);
    std::u16string caption = questionCaption;
    const std::u16string line = PracticeHeaderLine(app);
    if (!line.empty()) caption += u"\n" + line;
    if (mode == MODE_OFFICIAL_EXAM)
        return std::make_unique<CountdownHeader>(DuplicateString(caption.c_str()), color);
    return std::make_unique<ClockLabel>(DuplicateString(caption.c_str()), color);
}
