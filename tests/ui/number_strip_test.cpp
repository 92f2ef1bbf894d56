// The number strip: ten cells to a row, each number tapped sends itself, a
// tap that does not start and end on one cell sends nothing, and the marks
// show as fills and frames.
#include <memory>
#include <string>
#include <vector>

#include "ui/labels.h"
#include "ui/number_strip.h"
#include "ui/palette.h"
#include "ui_fixture.h"

using namespace uitest;

class NumberStripTest : public UiTest {
protected:
    void Build(const std::string& marks) {
        panel.Clear();
        host.SetPanel(&panel);
        strip = panel.AddChild(std::make_unique<NumberStrip>(marks, MSG_QUESTION_NUMBER));
        Repaint();
    }
    hh::Point Centre(int index) const {
        const hh::Rect r = strip->CellRect(index);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    NumberStrip* strip = nullptr;
};

TEST_F(NumberStripTest, EachNumberSendsItselfAndTheRowsFitTheWidth) {
    Build("c" + std::string(19, '-'));
    EXPECT_EQ(strip->height, 2 * (strip->cellHeight + 2) + 3);
    EXPECT_LE(strip->CellRect(9).right, CLIENT_WIDTH);  // ten cells across
    EXPECT_EQ(strip->CellRect(10).left, strip->CellRect(0).left);
    for (int i = 0; i < 20; ++i) {
        const hh::Point p = Centre(i);
        Tap(p.x, p.y);
    }
    ASSERT_EQ(sent.size(), 20u);
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], (SentMessage{MSG_QUESTION_NUMBER, i + 1}));
}

TEST_F(NumberStripTest, TapsThatDoNotStartAndEndOnOneCellSendNothing) {
    Build(std::string(15, '-'));
    const hh::Rect r5 = strip->CellRect(4);
    const hh::Point strays[][2] = {
        {Centre(2), Centre(3)},                                      // down on 3, up on 4
        {{r5.right, Centre(4).y}, {r5.right, Centre(4).y}},          // the gap after 5
        {Centre(14), {Centre(14).x, strip->y + strip->height - 1}},  // up below the last row
        {{Centre(15).x, Centre(15).y}, Centre(15)},                  // where a 16th cell would be
    };
    for (const auto& tap : strays) {
        PenDown(tap[0].x, tap[0].y);
        PenUp(tap[1].x, tap[1].y);
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(strip->pressed, -1);
}

TEST_F(NumberStripTest, MarksShowAsFillsAndTheCurrentNumbersFrame) {
    Build("aac--");
    auto inside = [&](int i) {
        const hh::Rect r = strip->CellRect(i);
        return Pixel(r.left + 2, r.bottom - 3);
    };
    EXPECT_EQ(inside(0), ScreenColor(palette::STRIP_ANSWERED));
    EXPECT_EQ(inside(2), ScreenColor(palette::STRIP_CURRENT));
    EXPECT_EQ(inside(3), WHITE);
    const hh::Rect current = strip->CellRect(2), open = strip->CellRect(3);
    EXPECT_EQ(Pixel(current.left, current.top), ScreenColor(palette::CURSOR));
    EXPECT_EQ(Pixel(current.left + 1, current.top + 1), ScreenColor(palette::CURSOR));
    EXPECT_EQ(Pixel(open.left, open.top), BLACK);
}

TEST_F(NumberStripTest, AHandlerThatReplacesThePageIsSafe) {
    Build("c---");
    onAppMessage = [&](hh::UINT, hh::WPARAM) {
        panel.Clear();
        host.SetPanel(&panel);
        panel.AddChild(std::make_unique<TextLabel>(u"Вопрос 7-2", 0xFF0000));
        hh::InvalidateRect(window, nullptr, 1);
    };
    const hh::Point p = Centre(1);
    Tap(p.x, p.y);
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_QUESTION_NUMBER, 2}}));
    EXPECT_EQ(panel.ChildCount(), 1u);
}
