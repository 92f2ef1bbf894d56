// Button: geometry, pressed colours on screen, taps and the cases that must
// send nothing.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/button.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

constexpr hh::UINT MSG_ANSWER = 3024;
constexpr hh::UINT MSG_LINK = 3027;
constexpr hh::COLORREF LIGHT_GREEN = 0xDAFFCC;
constexpr hh::COLORREF PINK = 0xE6CCFF;
constexpr hh::COLORREF BLUE = 0xFF0000;
constexpr hh::COLORREF LIGHT_BLUE = 0xFCC8AB;

bool Bluish(std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return b > 150 && b - r > 80 && b - g > 80;
}
bool Inked(std::uint32_t rgb) { return rgb != WHITE; }

}  // namespace

class ButtonTest : public UiTest {
protected:
    Button* AddAnswer(const hh::WCHAR* text, int param, hh::COLORREF fill, int minHeight = 35,
                      hh::HBITMAP badge = nullptr) {
        auto button = std::make_unique<Button>(text, badge, param, 0, fill, MSG_ANSWER);
        button->minHeight = minHeight;
        return panel.AddChild(std::move(button));
    }
    // Topmost row between top and bottom (exclusive) with a pixel of the predicate, or -1.
    template <typename Pred>
    int FirstRow(int left, int right, int top, int bottom, Pred pred) const {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (pred(Pixel(x, y))) return y;
        return -1;
    }
};

TEST_F(ButtonTest, OneLineTextGetsMinimumHeightAndMovesDownByHalfTheSpare) {
    const int line = LineHeight();
    Button* plain = AddAnswer(u"Да", 1, LIGHT_GREEN, 35);
    Button* link = AddAnswer(u"Да", 2, LIGHT_GREEN, 1);
    Button* tall = AddAnswer(u"Да", 3, LIGHT_GREEN, 60);
    Repaint();
    EXPECT_EQ(plain->height, 35);
    EXPECT_EQ(plain->textOffset, (35 - (line + 1) - 4) / 2);
    EXPECT_EQ(link->height, line + 5);  // content (text + 1) + 4
    EXPECT_EQ(link->textOffset, 0);
    EXPECT_EQ(tall->height, 60);
    EXPECT_EQ(tall->textOffset, (60 - (line + 1) - 4) / 2);
    EXPECT_EQ(plain->width, CLIENT_WIDTH + 1);
    if (line == 15) {
        EXPECT_EQ(plain->textOffset, 7);  // the handheld's font
    }

    // The text of the tall button starts textOffset lower within its box.
    const int linkInk = FirstRow(8, 200, link->y + 1, link->y + link->height - 1, Inked);
    const int tallInk = FirstRow(8, 200, tall->y + 1, tall->y + tall->height - 1, Inked);
    ASSERT_GE(linkInk, 0);
    ASSERT_GE(tallInk, 0);
    EXPECT_EQ(tallInk - tall->y, linkInk - link->y + tall->textOffset);
}

TEST_F(ButtonTest, BadgesMakeAnswersAtLeastFortyTall) {
    std::vector<std::uint32_t> pixels(36 * 36, 0xFF00FF);  // magenta, keyed out
    for (int y = 8; y < 28; ++y)
        for (int x = 8; x < 28; ++x) pixels[y * 36 + x] = 0x0000C0;
    hh::HBITMAP badge = hh::CreateBitmapFromPixels(36, 36, pixels.data());
    ASSERT_NE(badge, nullptr);
    Button* answer = AddAnswer(u"Ответ", 1, LIGHT_GREEN, 35, badge);
    answer->SetPictureAlign(1);
    Repaint();
    EXPECT_EQ(answer->bitmapWidth, 36);
    EXPECT_EQ(answer->bitmapHeight, 36);
    EXPECT_EQ(answer->height, 40);
    EXPECT_EQ(answer->textOffset, 0);
    // Badge at (x + 4, y + (40 - 36) / 2); its magenta is left out.
    EXPECT_EQ(Pixel(4 + 18, answer->y + 2 + 18), 0x0000C0u);
    EXPECT_EQ(Pixel(4 + 2, answer->y + 2 + 2), WHITE);
    EXPECT_FALSE(AnyPixel(0, answer->y, 50, answer->y + 40, 0xFF00FF));
    panel.Clear();
    hh::DeleteObject(AsObject(badge));  // badges are not owned by the buttons
}

TEST_F(ButtonTest, PressedColourShowsOnlyWhileTheStylusIsDown) {
    for (hh::COLORREF fill : {LIGHT_GREEN, PINK, hh::COLORREF{0xE5FFF8}}) {
        panel.Clear();
        host.SetPanel(&panel);
        sent.clear();
        Button* b = AddAnswer(u"Ответ", 4, fill);
        Repaint();
        const int inside = b->y + b->height - 5;
        EXPECT_EQ(Pixel(230, inside), WHITE);
        EXPECT_EQ(Pixel(0, b->y), BLACK);  // the frame
        PenDown(120, b->y + 3);
        EXPECT_EQ(b->pressed, 1);
        EXPECT_EQ(Pixel(230, inside), ScreenColor(fill));
        EXPECT_EQ(Pixel(0, b->y), BLACK);
        EXPECT_EQ(Pixel(CLIENT_WIDTH - 1, b->y + b->height - 2), BLACK);  // last column and row
        EXPECT_TRUE(sent.empty());
        PenUp(120, b->y + 3);
        EXPECT_EQ(b->pressed, 0);
        EXPECT_EQ(Pixel(230, inside), WHITE);
        EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_ANSWER, 4}}));
    }
}

TEST_F(ButtonTest, LinkIsCentredBlueWithoutFrameAndLightBlueWhilePressed) {
    auto link = std::make_unique<Button>(u"http://vireskalen.example", nullptr, 2, BLUE, LIGHT_BLUE,
                                         MSG_LINK);
    link->minHeight = 1;
    link->frame = false;
    link->align = ALIGN_CENTER;
    Button* b = panel.AddChild(std::move(link));
    Repaint();
    const int top = b->y;
    const int bottom = b->y + b->height;
    EXPECT_FALSE(AnyPixel(0, top, CLIENT_WIDTH, bottom, BLACK));  // no frame
    int left = CLIENT_WIDTH, right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < CLIENT_WIDTH; ++x)
            if (Bluish(Pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no blue text";
    // Centred in the text rectangle 8 .. width - 5 (exclusive).
    const int leftMargin = left - 8;
    const int rightMargin = (b->width - 5) - 1 - right;
    EXPECT_LE(std::abs(leftMargin - rightMargin), 2) << left << " " << right;

    PenDown(10, top + 2);  // anywhere across the band
    EXPECT_EQ(Pixel(CLIENT_WIDTH - 5, bottom - 3), ScreenColor(LIGHT_BLUE));
    PenUp(10, top + 2);
    EXPECT_EQ(Pixel(CLIENT_WIDTH - 5, bottom - 3), WHITE);
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_LINK, 2}}));
}

TEST_F(ButtonTest, SlidingOffBeforeLiftingSendsNothing) {
    Button* a = AddAnswer(u"А", 1, LIGHT_GREEN);
    Repaint();
    PenDown(50, a->y + 10);
    EXPECT_EQ(a->pressed, 1);
    PenUp(50, a->y + a->height + 30);  // below the button
    EXPECT_EQ(a->pressed, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Pixel(230, a->y + 10), WHITE);
}

TEST_F(ButtonTest, DownOnOneButtonUpOnAnotherSendsNothing) {
    Button* a = AddAnswer(u"А", 1, LIGHT_GREEN);
    Button* b = AddAnswer(u"Б", 2, PINK);
    Repaint();
    PenDown(50, a->y + 10);
    PenUp(50, b->y + 10);
    EXPECT_EQ(a->pressed, 0);
    EXPECT_EQ(b->pressed, 0);
    EXPECT_TRUE(sent.empty());
    // Down and up on B alone is a tap on B.
    Tap(50, b->y + 10);
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_ANSWER, 2}}));
}

TEST_F(ButtonTest, EdgesOfTheBand) {
    Button* a = AddAnswer(u"А", 1, LIGHT_GREEN);
    Button* b = AddAnswer(u"Б", 2, LIGHT_GREEN);
    Repaint();
    Tap(239, a->y);                // first row of A, last column
    Tap(0, a->y + a->height - 1);  // last row of A
    Tap(5, b->y);                  // first row of B
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_ANSWER, 1}, {MSG_ANSWER, 1}, {MSG_ANSWER, 2}}));
}
