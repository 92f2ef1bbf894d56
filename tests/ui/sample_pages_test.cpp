// Whole pages built from the toolkit, as the program's pages stack them, saved
// as screenshots: into the private temporary directory, or into the folder
// named by VK_UI_SCREENSHOT_DIR for a look by eye.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"
#include "ui/button.h"
#include "ui/labels.h"
#include "ui/picture.h"
#include "ui/progress_bar.h"
#include "ui/ticket_grid.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

std::unique_ptr<hh::WCHAR[]> Copy(const std::u16string& text) {
    auto copy = std::make_unique<hh::WCHAR[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), copy.get());
    copy[text.size()] = 0;
    return copy;
}

// A 36 x 36 badge: a dark disc-like square on magenta, keyed out when drawn.
hh::HBITMAP Badge() {
    std::vector<std::uint32_t> pixels(36 * 36, 0xFF00FF);
    for (int y = 4; y < 32; ++y)
        for (int x = 4; x < 32; ++x) pixels[y * 36 + x] = 0x2050A0;
    return hh::CreateBitmapFromPixels(36, 36, pixels.data());
}

}  // namespace

class SamplePagesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        badge = Badge();
    }
    void TearDown() override {
        panel.Clear();
        hh::DeleteObject(AsObject(badge));
        UiTest::TearDown();
    }
    void Save(const char* name) {
        std::string dir;
        if (const char* chosen = std::getenv("VK_UI_SCREENSHOT_DIR")) {
            dir = std::string(chosen) + "/";
        } else {
            hh::WCHAR temp[256];
            ASSERT_GT(hh::GetTempPathW(256, temp), 0u);
            char narrow[512];
            ASSERT_GT(hh::WideCharToMultiByte(hh::CP_UTF8, 0, temp, -1, narrow, sizeof narrow), 0);
            dir = narrow;
        }
        EXPECT_TRUE(hh::testing::SaveScreenshot((dir + name).c_str())) << dir + name;
    }
    hh::HBITMAP badge = nullptr;
};

TEST_F(SamplePagesTest, QuestionPage) {
    mode = MODE_LEARNING;
    host.arrowKeysScroll = true;
    RunClock clock;
    clock.startTime = GetNowFileTime() - 75ULL * 10000000ULL;
    panel.AddChild(
        std::make_unique<ClockLabel>(Copy(u"Вопрос 12-7"), 0xFF0000, ElapsedText(clock)));
    panel.AddChild(std::make_unique<ShapeWidget>(2, SHAPE_LINE));
    panel.AddChild(std::make_unique<Widget>(2));
    panel.AddChild(std::make_unique<TextLabel>(
        u"Разрешено ли водителю движение задним ходом на перекрёстке, если он пропустил "
        u"поворот?",
        0xFF0000));
    panel.AddChild(std::make_unique<Widget>(2));
    const hh::WCHAR* answers[] = {u"Разрешено.", u"Запрещено.",
                                  u"Разрешено, если это не создаёт помех другим участникам "
                                  u"движения и не запрещено знаками.",
                                  u"Разрешено только на регулируемом перекрёстке."};
    std::vector<Button*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto button = std::make_unique<Button>(answers[i], badge, i + 1, 0,
                                               i == 1 ? 0xDAFFCC : 0xE6CCFF, MSG_ANSWER_CHOSEN);
        button->SetPictureAlign(1);
        button->minHeight = 35;
        buttons.push_back(panel.AddChild(std::move(button)));
    }
    Repaint();
    PenDown(120, buttons[1]->y + 10);  // the right answer, held
    Save("question-page.png");
    PenUp(120, buttons[1]->y + 10);
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_ANSWER_CHOSEN, 2}}));
}

TEST_F(SamplePagesTest, TicketChooser) {
    host.arrowKeysScroll = false;
    panel.AddChild(std::make_unique<TextLabel>(u"Выберите билет", 0xFF0000));
    auto* grid = panel.AddChild(std::make_unique<TicketGrid>());
    Repaint();
    EXPECT_EQ(grid->y, 22);
    Key(hh::VK_DOWN);
    Key(hh::VK_DOWN);
    Key(hh::VK_RIGHT);
    const hh::Rect cell = grid->CellRect(2, 4);
    PenDown((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    Save("ticket-chooser.png");
    PenUp((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    EXPECT_EQ(sent, (std::vector<SentMessage>{{MSG_TICKET_CHOSEN, 23}}));
}

TEST_F(SamplePagesTest, StatisticsAndLink) {
    auto* title = panel.AddChild(std::make_unique<TextLabel>(u"Статистика", 0));
    title->align = ALIGN_CENTER;
    panel.AddChild(std::make_unique<Widget>(5));
    // 9, 18, 6, 15, 3, 12, 0, 9, 18, 6, 15 of 20: pink, green, pale yellow and empty bars.
    std::vector<ProgressBar*> bars;
    for (int t = 1; t <= 11; ++t) {
        bars.push_back(panel.AddChild(std::make_unique<ProgressBar>(
            Copy(std::u16string(1, u'0' + t % 10)), 20, 20, (t * 9) % 21)));
    }
    const hh::WCHAR* const address = u"http://vireskalen.example";
    auto link =
        std::make_unique<Button>(address, nullptr, 2, 0xFF0000, 0xFCC8AB, MSG_LINK_ACTIVATED);
    link->minHeight = 1;
    link->frame = false;
    link->align = ALIGN_CENTER;
    Button* shownLink = panel.AddChild(std::move(link));
    Repaint();
    Save("statistics.png");

    // Each bar: its colour from the first filled pixel on, for (240 - caption
    // column) * value / 20 pixels less its two border lines, white after it.
    constexpr std::uint32_t PINK = 0xFFCCE6, PALE_YELLOW = 0xF8FFE5, GREEN = 0xCCFFDA;
    for (ProgressBar* bar : bars) {
        const int value = bar->value;
        SCOPED_TRACE(value);
        const int row = bar->y + bar->height / 2;
        const int start = bar->captionWidth + 1;
        const std::uint32_t colour = value >= 18 ? GREEN : value >= 14 ? PALE_YELLOW : PINK;
        int run = 0;
        while (start + run < CLIENT_WIDTH && Pixel(start + run, row) == colour) ++run;
        EXPECT_EQ(run, value == 0 ? 0 : (CLIENT_WIDTH - bar->captionWidth) * value / 20 - 2);
        EXPECT_EQ(Pixel(CLIENT_WIDTH - 3, row), WHITE);
    }
    // The link: blue text, one line straight below the last bar, centred, as
    // wide as its address.
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(shownLink->y, bars.back()->y + bars.back()->height);
    int left = CLIENT_WIDTH, right = -1, top = CLIENT_HEIGHT, bottom = -1;
    bool blue = false;
    for (int y = bars.back()->y + bars.back()->height; y < CLIENT_HEIGHT; ++y) {
        for (int x = 0; x < CLIENT_WIDTH; ++x) {
            if (Pixel(x, y) == WHITE) continue;
            blue = blue || Pixel(x, y) == 0x0000FF;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, left) << "no link text on screen";
    EXPECT_TRUE(blue);
    EXPECT_GE(top, shownLink->y);
    EXPECT_LT(bottom, shownLink->y + shownLink->height);
    // Centred: margins alike within the button's few pixels of inset.
    EXPECT_LE(std::abs(left - (CLIENT_WIDTH - 1 - right)), 6) << left << " " << right;
    hh::HDC dc = hh::GetDC(window);
    hh::Rect measured{0, 0, CLIENT_WIDTH, 100};
    hh::DrawTextW(dc, address, -1, &measured, hh::DT_CALCRECT);
    hh::ReleaseDC(window, dc);
    EXPECT_NEAR(right - left + 1, measured.right - measured.left, 4);
}
