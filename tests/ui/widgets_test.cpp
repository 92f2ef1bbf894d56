// Drawing helpers, labels, clock text, pictures, shapes and progress bars.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"
#include "ui/labels.h"
#include "ui/picture.h"
#include "ui/progress_bar.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

std::u16string Elapsed(std::int64_t seconds) {
    hh::WCHAR buffer[300];
    FormatElapsedTime(seconds * 10000000, buffer, 300);
    return buffer;
}

std::unique_ptr<hh::WCHAR[]> Copy(const std::u16string& text) {
    auto copy = std::make_unique<hh::WCHAR[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), copy.get());
    copy[text.size()] = 0;
    return copy;
}

// A bitmap whose pixel (x, y) is 0x00RRGGBB with blue = x % 256 and green = 0x80.
hh::HBITMAP Gradient(int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[y * width + x] = 0x008000u | (x % 256);
    return hh::CreateBitmapFromPixels(width, height, pixels.data());
}

}  // namespace

class WidgetsTest : public UiTest {
protected:
    // Ink extent (first and last column that is not white) over a band of rows.
    std::pair<int, int> InkColumns(int top, int bottom) const {
        int left = CLIENT_WIDTH, right = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < CLIENT_WIDTH; ++x)
                if (Pixel(x, y) != WHITE) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }
};

TEST(FormatElapsedTime, HoursMinutesSecondsOfTwoDigits) {
    EXPECT_EQ(Elapsed(0), u"00:00:00");
    EXPECT_EQ(Elapsed(59), u"00:00:59");
    EXPECT_EQ(Elapsed(3723), u"01:02:03");
    EXPECT_EQ(Elapsed(27 * 3600), u"27:00:00");  // not reduced modulo 24
    EXPECT_EQ(Elapsed(100 * 3600 + 61), u"100:01:01");
    hh::WCHAR buffer[300];
    FormatElapsedTime(3723 * 10000000LL + 9999999, buffer, 300);  // whole seconds only
    EXPECT_EQ(std::u16string(buffer), u"01:02:03");
    hh::WCHAR tiny[4];
    FormatElapsedTime(3723 * 10000000LL, tiny, 4);  // cut, still terminated
    EXPECT_EQ(std::u16string(tiny), u"01:");
}

TEST_F(WidgetsTest, FormatElapsedCountsFromTheRunStart) {
    const std::uint64_t now = GetNowFileTime();
    RunClock clock;
    clock.startTime = now - 3723ULL * 10000000ULL;
    hh::WCHAR buffer[300];
    FormatElapsed(clock, buffer, 300);
    EXPECT_EQ(std::u16string(buffer), u"01:02:03");
    clock.startTime = now - 27ULL * 3600 * 10000000ULL;
    FormatElapsed(clock, buffer, 300);
    EXPECT_EQ(std::u16string(buffer), u"27:00:00");
}

TEST_F(WidgetsTest, DrawFrameTouchesTheSameBorderAsDrawRect) {
    hh::HDC screen = hh::GetDC(window);
    hh::HDC memory = hh::CreateCompatibleDC(screen);
    hh::HBITMAP canvas = hh::CreateCompatibleBitmap(screen, 40, 40);
    hh::ReleaseDC(window, screen);
    hh::HGDIOBJ old = hh::SelectObject(memory, AsObject(canvas));
    Panel scratch;
    scratch.dc = memory;
    scratch.y = 3;  // the origin is added
    Widget* w = scratch.AddChild(std::make_unique<Widget>(10));
    auto black = [&] {
        std::vector<std::pair<int, int>> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (hh::GetPixel(memory, x, y) == 0) pixels.emplace_back(x, y);
        hh::Rect all{0, 0, 40, 40};
        hh::FillRect(memory, &all,
                     reinterpret_cast<hh::HBRUSH>(hh::GetStockObject(hh::WHITE_BRUSH)));
        return pixels;
    };
    black();
    w->DrawRect(5, 4, 20, 15);
    const auto byRect = black();
    hh::SelectObject(memory, AsObject(w->pen.get()));
    w->DrawFrame(5, 4, 20, 15);
    const auto byFrame = black();
    EXPECT_EQ(byRect, byFrame);
    // Right and bottom exclusive: columns 5..19, rows 4..14, moved down by 3.
    EXPECT_NE(std::find(byRect.begin(), byRect.end(), std::pair{5, 7}), byRect.end());
    EXPECT_NE(std::find(byRect.begin(), byRect.end(), std::pair{19, 17}), byRect.end());
    EXPECT_EQ(std::find(byRect.begin(), byRect.end(), std::pair{20, 7}), byRect.end());
    EXPECT_EQ(std::find(byRect.begin(), byRect.end(), std::pair{5, 18}), byRect.end());
    EXPECT_EQ(byRect.size(), static_cast<std::size_t>(2 * 15 + 2 * 9));
    scratch.Clear();
    hh::SelectObject(memory, old);
    hh::DeleteDC(memory);
    hh::DeleteObject(AsObject(canvas));
}

TEST_F(WidgetsTest, SpacerOccupiesItsHeightAndDrawsNothing) {
    Widget* spacer = panel.AddChild(std::make_unique<Widget>(50));
    EXPECT_EQ(spacer->width, CLIENT_WIDTH + 1);
    Repaint();
    EXPECT_EQ(panel.TotalHeight(), 51);
    EXPECT_EQ(InkColumns(0, 60).second, -1);
    hh::UINT message = hh::WM_KEYDOWN;
    hh::WPARAM wParam = hh::VK_RETURN;
    hh::LPARAM lParam = 0;
    InputMessage input{message, wParam, lParam};
    spacer->Dispatch(&input);
    EXPECT_EQ(message, hh::WM_KEYDOWN);
}

TEST_F(WidgetsTest, TextLabelMeasuresWrappedLines) {
    const int line = LineHeight();
    auto* one = panel.AddChild(std::make_unique<TextLabel>(u"Статистика", 0));
    auto* empty = panel.AddChild(std::make_unique<TextLabel>(u"", 0));
    auto* many = panel.AddChild(std::make_unique<TextLabel>(
        u"В режиме обучения выбирается один из билетов, и программа предлагает все его "
        u"вопросы по порядку; после неправильного ответа она сообщает правильный.",
        0xFF0000));
    EXPECT_EQ(one->width, 100);
    Repaint();
    EXPECT_EQ(one->height, line + 5);
    EXPECT_EQ(one->width, CLIENT_WIDTH + 1);
    EXPECT_GE(empty->height, 5);
    EXPECT_GE(many->height, 3 * line + 5);
    EXPECT_EQ((many->height - 5) % line, 0);  // whole lines
    EXPECT_EQ(many->y, one->y + one->height + empty->height);
    // Every painted line lies within the measured box.
    const auto [left, right] = InkColumns(many->y, many->y + many->height);
    EXPECT_GE(left, 2);
    EXPECT_LE(right, CLIENT_WIDTH - 2);
    EXPECT_FALSE(AnyPixel(0, many->y + many->height, CLIENT_WIDTH, CLIENT_HEIGHT, 0x0000FF));
}

TEST_F(WidgetsTest, TextLabelAlignment) {
    struct Case {
        std::int32_t align;
        const char* where;
    };
    const Case cases[] = {
        {ALIGN_LEFT, "left"}, {ALIGN_CENTER, "centre"}, {ALIGN_RIGHT, "right"}, {7, "right"}};
    for (const Case& c : cases) {
        panel.Clear();
        host.SetPanel(&panel);
        auto* label = panel.AddChild(std::make_unique<TextLabel>(u"Вирескален", 0));
        label->align = c.align;
        Repaint();
        const auto [left, right] = InkColumns(label->y, label->y + label->height);
        ASSERT_GE(right, 0);
        const int leftMargin = left - 2;                         // text box starts at 2
        const int rightMargin = (label->width - 3) - 1 - right;  // and ends before width - 3
        const std::string where = c.where;
        if (where == "left") {
            EXPECT_LE(leftMargin, 2) << c.align;
        }
        if (where == "right") {
            EXPECT_LE(rightMargin, 2) << c.align;
        }
        if (where == "centre") {
            EXPECT_LE(std::abs(leftMargin - rightMargin), 2);
        }
    }
}

TEST_F(WidgetsTest, ClockLabelShowsCaptionLeftAndTimeRightOnTheFirstLine) {
    RunClock clock;
    clock.startTime = GetNowFileTime() - 3723ULL * 10000000ULL;
    auto* header = panel.AddChild(
        std::make_unique<ClockLabel>(Copy(u"Вопрос 12-7"), 0xFF0000, ElapsedText(clock)));
    Repaint();
    EXPECT_EQ(header->height, LineHeight() + 5);
    const auto [left, right] = InkColumns(header->y, header->y + header->height);
    EXPECT_LE(left, 4);
    EXPECT_GE(right, CLIENT_WIDTH - 8);
    // Nothing in the middle: the caption and the time are apart.
    for (int y = header->y; y < header->y + header->height; ++y)
        for (int x = 120; x < 150; ++x) ASSERT_EQ(Pixel(x, y), WHITE) << x << "," << y;
}

TEST_F(WidgetsTest, CentredPictureOnTheClientWidth) {
    auto* picture = panel.AddChild(std::make_unique<PictureWidget>(Gradient(120, 30)));
    EXPECT_EQ(picture->height, 30);
    EXPECT_EQ(picture->width, 0);
    Repaint();
    const int row = picture->y + 10;
    EXPECT_EQ(Pixel(60, row), 0x008000u);  // column 0 of the bitmap at 60
    EXPECT_EQ(Pixel(179, row), 0x008000u | 119);
    EXPECT_EQ(Pixel(59, row), WHITE);
    EXPECT_EQ(Pixel(180, row), WHITE);
}

TEST_F(WidgetsTest, WidePictureStartsLeftOfThePage) {
    auto* picture = panel.AddChild(std::make_unique<PictureWidget>(Gradient(300, 20)));
    Repaint();
    // (241 - 300) >> 1 = -30: the page shows the bitmap from its column 30.
    EXPECT_EQ(Pixel(0, picture->y + 5), 0x008000u | 30);
    picture->align = 0;  // at x
    picture->x = 10;
    Repaint();
    EXPECT_EQ(Pixel(10, picture->y + 5), 0x008000u);
    EXPECT_EQ(Pixel(9, picture->y + 5), WHITE);
}

TEST_F(WidgetsTest, PictureWithoutBitmapTakesNoRoom) {
    auto* none = panel.AddChild(std::make_unique<PictureWidget>(hh::HBITMAP{nullptr}));
    EXPECT_EQ(none->height, 0);
    auto* missing = panel.AddChild(std::make_unique<PictureWidget>(u"/nonexistent/tmp.jpg"));
    EXPECT_EQ(missing->bitmap, nullptr);
    EXPECT_EQ(missing->height, 0);

    hh::WCHAR dir[256];
    ASSERT_GT(hh::GetTempPathW(256, dir), 0u);
    std::u16string path = std::u16string(dir) + u"not-a-picture.jpg";
    std::FILE* file = hh::OpenFileW(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("this is not a JPEG file", file);
    std::fclose(file);
    auto* garbage = panel.AddChild(std::make_unique<PictureWidget>(path.c_str()));
    EXPECT_EQ(garbage->bitmap, nullptr);
    EXPECT_EQ(garbage->height, 0);
    Repaint();
    hh::DeleteFileW(path.c_str());
}

TEST_F(WidgetsTest, BitmapNotOwnedOutlivesThePage) {
    hh::HBITMAP bitmap = Gradient(10, 10);
    auto picture = std::make_unique<PictureWidget>(bitmap);
    EXPECT_TRUE(picture->ownsBitmap);
    picture->ownsBitmap = false;
    panel.AddChild(std::move(picture));
    panel.Clear();
    std::int32_t w = 0, h = 0;
    EXPECT_TRUE(BitmapSize(bitmap, &w, &h));
    EXPECT_EQ(w, 10);
    hh::DeleteObject(AsObject(bitmap));
}

TEST_F(WidgetsTest, LineOnTheSecondRowOfATwoPixelShape) {
    auto* line = panel.AddChild(std::make_unique<ShapeWidget>(2, SHAPE_LINE));
    EXPECT_EQ(line->width, CLIENT_WIDTH + 1);
    Repaint();
    for (int x : {0, 100, CLIENT_WIDTH - 1}) {
        EXPECT_EQ(Pixel(x, line->y + 1), BLACK) << x;
        EXPECT_EQ(Pixel(x, line->y), WHITE) << x;
        EXPECT_EQ(Pixel(x, line->y + 2), WHITE) << x;
    }
}

TEST_F(WidgetsTest, ShapesOtherThanTheLineDrawNothing) {
    std::vector<ShapeWidget*> shapes;
    for (std::int32_t kind : {1, 2, 9})
        shapes.push_back(panel.AddChild(std::make_unique<ShapeWidget>(20, kind)));
    Repaint();
    for (const ShapeWidget* shape : shapes)
        EXPECT_EQ(InkColumns(shape->y, shape->y + shape->height).second, -1) << shape->kind;
}

TEST(ProgressBarColour, ByShareOfTheTotal) {
    for (int value = 0; value <= 20; ++value) {
        const hh::COLORREF expected = value >= 18 ? 0xDAFFCC : value >= 14 ? 0xE5FFF8 : 0xE6CCFF;
        EXPECT_EQ(ProgressBar::FillColorFor(value, 20), expected) << value;
    }
    EXPECT_EQ(ProgressBar::FillColorFor(9, 10), 0xDAFFCCu);
    EXPECT_EQ(ProgressBar::FillColorFor(69, 100), 0xE6CCFFu);
    EXPECT_EQ(ProgressBar::FillColorFor(1, 0), 0xE6CCFFu);  // no scale: nothing reached
}

TEST_F(WidgetsTest, ProgressBarFillsInProportion) {
    struct Case {
        int value;
        hh::COLORREF colour;
    };
    const Case cases[] = {
        {0, 0xE6CCFF}, {10, 0xE6CCFF}, {14, 0xE5FFF8}, {19, 0xDAFFCC}, {20, 0xDAFFCC}};
    std::vector<ProgressBar*> bars;
    for (const Case& c : cases) {
        bars.push_back(panel.AddChild(std::make_unique<ProgressBar>(
            Copy(std::u16string(u"") + char16_t(u'0' + c.value % 10)), 20, 20, c.value)));
    }
    Repaint();
    const int line = LineHeight();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        ProgressBar* bar = bars[i];
        const Case& c = cases[i];
        EXPECT_EQ(bar->height, line + 5);
        EXPECT_EQ(bar->width, CLIENT_WIDTH + 1);
        EXPECT_GT(bar->captionWidth, 4);
        EXPECT_EQ(bar->captionWidth, bars[0]->captionWidth);  // one caption column
        const int end = bar->FillEnd();
        EXPECT_EQ(end, bar->captionWidth + (CLIENT_WIDTH - bar->captionWidth) * c.value / 20);
        const int row = bar->y + bar->height / 2;
        // The outline spans the whole bar whatever the value.
        EXPECT_EQ(Pixel(bar->captionWidth, row), BLACK) << c.value;
        EXPECT_EQ(Pixel(CLIENT_WIDTH - 1, row), BLACK) << c.value;
        EXPECT_EQ(Pixel(bar->captionWidth + 1, bar->y + 2), BLACK) << c.value;
        // Filled up to end (exclusive, its border on end - 1), white after it.
        if (c.value > 0) {
            EXPECT_EQ(Pixel(bar->captionWidth + 2, row), ScreenColor(c.colour)) << c.value;
            EXPECT_EQ(Pixel(end - 2, row), ScreenColor(c.colour)) << c.value;
        } else {
            EXPECT_EQ(Pixel(bar->captionWidth + 2, row), WHITE);
        }
        if (c.value < 20) {
            EXPECT_EQ(Pixel(CLIENT_WIDTH - 3, row), WHITE) << c.value;
        }
        if (c.value == 20) {
            EXPECT_EQ(end, CLIENT_WIDTH);  // to the outline's right end
        }
        // The caption stands left of the bar.
        const auto [left, right] = InkColumns(bar->y + 2, bar->y + bar->height - 3);
        EXPECT_GE(left, 2);
        EXPECT_LT(left, bar->captionWidth);
        (void)right;
    }
}
