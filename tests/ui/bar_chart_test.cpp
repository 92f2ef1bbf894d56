// The bar chart: columns in proportion to their values from the baseline,
// empty slots, values beyond the scale, and the mark's line.
#include <memory>

#include "ui/bar_chart.h"
#include "ui_fixture.h"

namespace {

using uitest::BLACK;
using uitest::ScreenColor;
using uitest::WHITE;

class BarChartTest : public uitest::UiTest {};

constexpr hh::COLORREF kGreen = 0x66CC33;
constexpr hh::COLORREF kRed = 0x6666FF;
constexpr hh::COLORREF kMark = 0x0000C0;

TEST_F(BarChartTest, ColumnsInProportionEmptySlotsAndTheMark) {
    struct Column {
        int value;
        hh::COLORREF fill;
    };
    // Six slots for five values: the last slot stays empty.
    const Column columns[] = {{0, kGreen}, {5, kRed}, {10, kGreen}, {-1, kGreen}, {30, kRed}};
    std::vector<BarChart::Bar> bars;
    for (const Column& c : columns) bars.push_back({c.value, c.fill});
    BarChart* chart =
        panel.AddChild(std::make_unique<BarChart>(std::move(bars), 6, 20, 15, 90, kMark));
    Repaint();
    EXPECT_EQ(chart->height, 90);
    const hh::Rect in = chart->Inner();
    const int inner = in.bottom - in.top;
    // The frame just outside the inner box.
    EXPECT_EQ(Pixel(in.left - 1, in.top + 10), BLACK);
    EXPECT_EQ(Pixel(in.right, in.top + 10), BLACK);
    EXPECT_EQ(Pixel(in.left + 10, in.bottom), BLACK);
    const int markRow = in.bottom - inner * 15 / 20;
    EXPECT_EQ(chart->MarkRow(), markRow);
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        SCOPED_TRACE(i);
        const Column& c = columns[i];
        const int mid = (chart->BarLeft(i) + chart->BarRight(i)) / 2;
        const int shown = std::clamp(c.value, 0, 20);
        const int top = in.bottom - inner * shown / 20;
        if (c.value > 0) {
            EXPECT_EQ(chart->BarTop(i), top);
            EXPECT_EQ(Pixel(mid, in.bottom - 1), ScreenColor(c.fill));
            EXPECT_EQ(Pixel(mid, top), ScreenColor(c.fill));
            if (top > in.top) {
                EXPECT_EQ(Pixel(mid, top - 1), markRow == top - 1 ? ScreenColor(kMark) : WHITE);
            }
            // The gap between two columns stays white below the mark.
            EXPECT_EQ(Pixel(chart->BarRight(i), in.bottom - 1), WHITE);
        } else {
            EXPECT_EQ(Pixel(mid, in.bottom - 1), WHITE);
        }
        // The mark is drawn across every slot, over the columns.
        EXPECT_EQ(Pixel(mid, markRow), ScreenColor(kMark));
    }
    // The slot after the values: nothing but the mark.
    const int last = (chart->BarLeft(5) + chart->BarRight(5)) / 2;
    EXPECT_EQ(Pixel(last, in.bottom - 1), WHITE);
    EXPECT_EQ(Pixel(last, markRow), ScreenColor(kMark));
}

}  // namespace
