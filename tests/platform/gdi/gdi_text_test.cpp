// Text measuring and drawing: line height, wrapping, line feeds, alignment,
// placement and clipping, checked by measured rectangles and by where ink
// lands on a surface.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/internal.h"

namespace {

using namespace hh;

constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr int LINE = 15;

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive ink extent
    bool Empty() const { return right < 0; }
};

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        surface.Resize(240, 200, WHITE);
        dc = gdi::CreateSurfaceDc(&surface);
        SetBkMode(dc, TRANSPARENT);
    }
    void TearDown() override { gdi::DestroySurfaceDc(dc); }

    // Measures with DT_CALCRECT in a rectangle at (left, top) of the given
    // width.
    Rect Measure(const std::u16string& text, int width, UINT flags, int left = 10, int top = 20) {
        Rect r{left, top, left + width, top + 1};
        const int height = DrawTextW(dc, text.c_str(), -1, &r, flags | DT_CALCRECT);
        EXPECT_EQ(height, r.bottom - r.top);
        return r;
    }
    int Width(const std::u16string& text) {
        Rect r = Measure(text, 0, 0);
        return r.right - r.left;
    }
    int Lines(const std::u16string& text, int width) {
        Rect r = Measure(text, width, DT_WORDBREAK);
        return (r.bottom - r.top) / LINE;
    }
    Box Ink(int x0 = 0, int y0 = 0, int x1 = 240, int y1 = 200) const {
        Box b;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (surface.pixels[y * surface.width + x] != WHITE) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
            }
        }
        return b;
    }
    bool InkInRows(int y0, int y1) const { return !Ink(0, y0, 240, y1).Empty(); }

    gdi::Surface surface;
    HDC dc = nullptr;
};

TEST_F(Text, OneLineMeasuresFifteenPixels) {
    Rect r{0, 0, 240, 100};
    EXPECT_EQ(DrawTextW(dc, u"Вопрос 1-1", -1, &r, DT_CALCRECT | DT_WORDBREAK), LINE);
    EXPECT_EQ(r.bottom - r.top, LINE);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 240) << "with word breaking the width is kept";

    Rect single{2, 0, 235, 100};
    DrawTextW(dc, u"88-88", -1, &single, DT_CALCRECT);
    EXPECT_EQ(single.bottom, LINE);
    EXPECT_GT(single.right, 2 + 20) << "without word breaking right is the text's extent";
    EXPECT_LT(single.right, 2 + 60);
}

TEST_F(Text, EmptyTextMeasuresOneLine) {
    Rect r = Measure(u"", 100, DT_WORDBREAK);
    EXPECT_EQ(r.bottom - r.top, LINE);
    r = Measure(u"", 100, 0);
    EXPECT_EQ(r.bottom - r.top, LINE);
    EXPECT_EQ(r.right, r.left);
}

TEST_F(Text, LengthLimitsTheText) {
    Rect all{0, 0, 240, 1};
    Rect part{0, 0, 240, 1};
    DrawTextW(dc, u"Билет\nномер", -1, &all, DT_CALCRECT);
    DrawTextW(dc, u"Билет\nномер", 5, &part, DT_CALCRECT);
    EXPECT_EQ(all.bottom, 2 * LINE);
    EXPECT_EQ(part.bottom, LINE);
}

TEST_F(Text, LineFeedsBreakLinesAndCarriageReturnsAreIgnored) {
    const struct {
        std::u16string text;
        int lines;
    } cases[] = {
        {u"один", 1},   {u"один\nдва", 2}, {u"один\r\nдва", 2},    {u"один\n\nдва", 3},
        {u"один\n", 1}, {u"\nдва", 2},     {u"один\nдва\nтри", 3}, {u"один\rдва", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lines(c.text, 200), c.lines) << std::string(c.text.begin(), c.text.end()).size();
        Rect r = Measure(c.text, 200, 0);
        EXPECT_EQ(r.bottom - r.top, c.lines * LINE) << "without word breaking too";
    }
    EXPECT_EQ(Width(u"один\r\nдва"), std::max(Width(u"один"), Width(u"два")));
    EXPECT_EQ(Width(u"один\rдва"), Width(u"одиндва"));
    Rect single = Measure(u"один\nдва", 200, DT_SINGLELINE);
    EXPECT_EQ(single.bottom - single.top, LINE);
    EXPECT_EQ(single.right - single.left, Width(u"одиндва")) << "line feeds show as nothing";
}

TEST_F(Text, WordWrapBreaksAtBlanks) {
    const int two = Width(u"Правила движения");
    EXPECT_EQ(Lines(u"Правила движения", two), 1) << "exactly as wide as the line";
    EXPECT_EQ(Lines(u"Правила движения", two - 1), 2);
    EXPECT_EQ(Lines(u"Правила движения  ", two), 1) << "trailing blanks do not count";
    EXPECT_EQ(Lines(u"Правила   движения", Width(u"движения")), 2)
        << "the blanks at the break are dropped";
    const int longest = Width(u"дорожного");
    EXPECT_EQ(Lines(u"Правила дорожного движения", longest), 3);
    EXPECT_EQ(Lines(u"Правила дорожного движения\nРФ", longest), 4);
}

TEST_F(Text, AWordLongerThanTheLineIsBrokenNotCut) {
    const std::u16string word = u"Переподготовка";
    const int full = Width(word);
    const int width = full / 3 + 1;
    const int lines = Lines(word, width);
    EXPECT_GE(lines, 3);
    EXPECT_LE(lines, 4);
    // Drawn, every line has ink, and no ink lies right of the rectangle.
    Rect r{0, 0, width, 200};
    DrawTextW(dc, word.c_str(), -1, &r, DT_WORDBREAK);
    for (int i = 0; i < lines; ++i) EXPECT_TRUE(InkInRows(i * LINE, (i + 1) * LINE)) << i;
    EXPECT_FALSE(InkInRows(lines * LINE, 200));
    EXPECT_LT(Ink().right, width);
    // Even one character per line never loses any.
    EXPECT_EQ(Lines(u"абв", 1), 3);
    EXPECT_EQ(Lines(u"абв", 0), 3);
    // A long word after a short one starts a new line first.
    EXPECT_EQ(Lines(u"а " + word, width), 1 + lines);
}

TEST_F(Text, WrappedTextFillsTheMeasuredLines) {
    const std::u16string text =
        u"При движении в жилой зоне водитель должен уступать дорогу пешеходам, "
        u"а стоянка с работающим двигателем запрещена.";
    Rect measured = Measure(text, 233, DT_WORDBREAK, 2, 0);
    const int lines = (measured.bottom - measured.top) / LINE;
    EXPECT_GE(lines, 3);
    Rect r{2, 0, 235, 200};
    EXPECT_EQ(DrawTextW(dc, text.c_str(), -1, &r, DT_WORDBREAK), lines * LINE);
    for (int i = 0; i < lines; ++i) EXPECT_TRUE(InkInRows(i * LINE, (i + 1) * LINE)) << i;
    const Box ink = Ink();
    EXPECT_GE(ink.left, 2);
    EXPECT_LT(ink.right, 235);
    EXPECT_LT(ink.bottom, lines * LINE);
}

TEST_F(Text, GlyphsStayInsideTheirLine) {
    // Capitals with marks, descenders and brackets of Cyrillic and Latin.
    Rect r{0, 40, 240, 55};
    DrawTextW(dc, u"ЁЙДЩЦ рфуцщд (gjpqy) Ё", -1, &r, DT_NOCLIP);
    const Box ink = Ink();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.top, 40);
    EXPECT_LE(ink.bottom, 54);
}

TEST_F(Text, LinesAreCentredOrRightAligned) {
    const std::u16string text = u"Билет 12";
    const int w = Width(text);
    const Rect box{20, 10, 220, 40};

    Rect r = box;
    DrawTextW(dc, text.c_str(), -1, &r, DT_LEFT);
    Box ink = Ink();
    EXPECT_LE(std::abs(ink.left - box.left), 2);

    surface.Resize(240, 200, WHITE);
    r = box;
    DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER);
    ink = Ink();
    const int centre = (box.left + box.right) / 2;
    EXPECT_LE(std::abs((ink.left + ink.right + 1) / 2 - centre), 2);
    EXPECT_LE(std::abs(ink.left - (box.left + (box.right - box.left - w) / 2)), 2);

    surface.Resize(240, 200, WHITE);
    r = box;
    DrawTextW(dc, text.c_str(), -1, &r, DT_RIGHT);
    ink = Ink();
    EXPECT_LE(box.right - 1 - ink.right, 2);
    EXPECT_LT(ink.right, box.right);

    // Each wrapped line is aligned on its own.
    surface.Resize(240, 200, WHITE);
    r = Rect{0, 0, 200, 100};
    DrawTextW(dc, u"Длинная строка\nкоротко", -1, &r, DT_RIGHT | DT_WORDBREAK);
    EXPECT_LE(200 - 1 - Ink(0, 0, 240, LINE).right, 2);
    EXPECT_LE(200 - 1 - Ink(0, LINE, 240, 2 * LINE).right, 2);
    EXPECT_GT(Ink(0, LINE, 240, 2 * LINE).left, Ink(0, 0, 240, LINE).left);
}

TEST_F(Text, VerticalCentringNeedsASingleLine) {
    const Rect cell{10, 30, 55, 58};  // a ticket cell, 28 high
    Rect r = cell;
    DrawTextW(dc, u"17", -1, &r, DT_CENTER | DT_VCENTER);
    Box ink = Ink();
    EXPECT_GE(ink.top, cell.top);
    EXPECT_LT(ink.bottom, cell.top + LINE) << "without DT_SINGLELINE the text is at the top";

    surface.Resize(240, 200, WHITE);
    r = Rect{10, 30, 55, 75};  // 45 high: the line goes to 45
    DrawTextW(dc, u"17", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ink = Ink();
    EXPECT_GE(ink.top, 45);
    EXPECT_LT(ink.bottom, 60);

    surface.Resize(240, 200, WHITE);
    r = Rect{10, 30, 55, 75};
    DrawTextW(dc, u"17", -1, &r, DT_BOTTOM | DT_SINGLELINE);
    ink = Ink();
    EXPECT_GE(ink.top, 60);
    EXPECT_LT(ink.bottom, 75);

    surface.Resize(240, 200, WHITE);
    r = Rect{10, 30, 55, 75};
    DrawTextW(dc, u"17", -1, &r, DT_BOTTOM);
    EXPECT_LT(Ink().bottom, 45) << "DT_BOTTOM needs a single line too";
}

TEST_F(Text, DrawingIsClippedToTheRectangleUnlessNoClip) {
    const std::u16string text = u"Очень длинная строка текста";
    Rect r{10, 10, 40, 18};
    DrawTextW(dc, text.c_str(), -1, &r, 0);
    Box ink = Ink();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 40);
    EXPECT_LT(ink.bottom, 18);

    surface.Resize(240, 200, WHITE);
    r = Rect{10, 10, 40, 18};
    DrawTextW(dc, text.c_str(), -1, &r, DT_NOCLIP);
    ink = Ink();
    EXPECT_GT(ink.right, 60);
    EXPECT_GE(ink.bottom, 18);

    // The context's clip holds even with DT_NOCLIP.
    surface.Resize(240, 200, WHITE);
    const Rect clip{0, 0, 30, 200};
    gdi::SetDcClip(dc, &clip);
    r = Rect{10, 10, 40, 18};
    DrawTextW(dc, text.c_str(), -1, &r, DT_NOCLIP);
    EXPECT_LT(Ink().right, 30);
}

// Layouts are kept between calls: each call's is the layout of the text it
// is given, whatever the one before laid out from the same buffer, face and
// rectangle.
TEST_F(Text, EachCallLaysOutTheTextItIsGiven) {
    char16_t buffer[] = u"ааа ааа";
    const int wide = Width(buffer);
    buffer[1] = u'.';  // the same buffer, narrower text of the same length
    EXPECT_LT(Width(buffer), wide);
    buffer[1] = u'а';
    EXPECT_EQ(Width(buffer), wide);
    EXPECT_EQ(Lines(buffer, wide), 1);
    buffer[3] = u'\n';
    EXPECT_EQ(Lines(buffer, wide), 2) << "a line feed where a blank was";
    const int lines = Lines(buffer, Width(u"а"));
    EXPECT_GT(lines, 2) << "the same text wrapped at another width";

    // A kept layout draws the pixels that one made afresh draws.
    const int narrow = Width(u"ааа");
    Measure(buffer, narrow, DT_WORDBREAK);
    Rect r{10, 20, 10 + narrow, 200};
    DrawTextW(dc, buffer, -1, &r, DT_WORDBREAK);
    const auto kept = surface.pixels;
    for (int i = 0; i < 16; ++i) Width(std::u16string(static_cast<std::size_t>(i + 1), u'ж'));
    gdi::DestroySurfaceDc(dc);
    surface.Resize(240, 200, WHITE);
    dc = gdi::CreateSurfaceDc(&surface);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, buffer, -1, &r, DT_WORDBREAK);
    EXPECT_TRUE(surface.pixels == kept);
    EXPECT_TRUE(InkInRows(20, 20 + LINE));
}

TEST_F(Text, TextColourAndBackgroundMode) {
    SetTextColor(dc, RGB(255, 0, 0));
    Rect r{0, 0, 100, 15};
    DrawTextW(dc, u"ШШШ", -1, &r, 0);
    bool fullRed = false;
    for (std::uint32_t p : surface.pixels) {
        if (p == 0xFF0000) fullRed = true;
        if (p != WHITE) {
            EXPECT_EQ(p & 0x00FF00, (p & 0x0000FF) << 8) << "a blend of white and red only";
        }
    }
    EXPECT_TRUE(fullRed);

    surface.Resize(240, 200, WHITE);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 255));
    const int w = Width(u"ШШШ");
    r = Rect{0, 0, 100, 15};
    DrawTextW(dc, u"ШШШ", -1, &r, 0);
    EXPECT_EQ(surface.pixels[14 * 240 + 0], 0x0000FFu) << "opaque mode fills the text's box";
    EXPECT_EQ(surface.pixels[14 * 240 + w - 1], 0x0000FFu);
    EXPECT_EQ(surface.pixels[14 * 240 + w], WHITE);
}

TEST_F(Text, ASelectedFontSetsTheLineHeight) {
    HFONT big = CreatePlatformFont(30, false);
    ASSERT_NE(big, nullptr);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(big));
    EXPECT_EQ(previous, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(Measure(u"Вопрос", 200, DT_WORDBREAK).bottom - 20, 30);
    const int wide = Width(u"Вопрос");
    SelectObject(dc, previous);
    EXPECT_GT(wide, Width(u"Вопрос") * 3 / 2);
    DeleteObject(reinterpret_cast<HGDIOBJ>(big));

    HFONT bold = gdi::DefaultBoldFont();
    previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bold));
    EXPECT_EQ(Measure(u"Вопрос", 200, DT_WORDBREAK).bottom - 20, LINE);
    SelectObject(dc, previous);
    EXPECT_EQ(CreatePlatformFont(-1, false), nullptr);
}

TEST_F(Text, CyrillicLinesFitTheScreenWidth) {
    // A line of about 28 characters fits the 233-pixel label of a page.
    EXPECT_EQ(Lines(u"Разрешено ли водителю обгон", 233), 1);
    EXPECT_LE(Width(u"Вопрос 1-1"), 90);
}

}  // namespace

// Text over a background of stripes, some pixels of the colour the text's
// box starts with and some not, in fonts whose glyphs are narrower and wider
// than sixteen pixels: every pixel comes out as it does over a plain
// background of its own colour, whichever way each row of a glyph is blended.
TEST_F(Text, EachPixelBlendsAsOverItsOwnColour) {
    const std::uint32_t stripes[] = {WHITE, 0x00FF00, WHITE, WHITE, 0x123456, 0xFFFFFE, 0};
    auto striped = [&](int x, int y) {
        if (y % 7 == 3) return WHITE;  // rows of the box's colour alone
        return stripes[(x / 3 + y / 5) % std::size(stripes)];
    };
    const std::u16string text = u"Жёлтый щит, ШМЪ — Wm%@ 1234567890 объезд";
    for (const int height : {0, 40}) {
        SCOPED_TRACE(height);
        HFONT font = CreatePlatformFont(height, height != 0);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
        SetTextColor(dc, RGB(0x1A, 0x23, 0x7E));
        auto draw = [&](auto colourAt) {
            for (int y = 0; y < surface.height; ++y)
                for (int x = 0; x < surface.width; ++x)
                    surface.pixels[y * surface.width + x] = colourAt(x, y);
            Rect r{0, 0, 240, 200};
            DrawTextW(dc, text.c_str(), -1, &r, DT_WORDBREAK);
            return std::vector<std::uint32_t>(surface.pixels.begin(), surface.pixels.end());
        };
        const std::vector<std::uint32_t> mixed = draw(striped);
        std::vector<std::uint32_t> want(mixed.size());
        for (std::uint32_t c : stripes) {
            const std::vector<std::uint32_t> plain = draw([c](int, int) { return c; });
            for (int y = 0; y < surface.height; ++y)
                for (int x = 0; x < surface.width; ++x)
                    if (striped(x, y) == c)
                        want[y * surface.width + x] = plain[y * surface.width + x];
        }
        int differ = 0;
        for (std::size_t i = 0; i < want.size(); ++i) differ += want[i] != mixed[i];
        EXPECT_EQ(differ, 0);
        int inked = 0;  // the text did land on the stripes
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                inked += mixed[y * surface.width + x] != striped(x, y);
        EXPECT_GT(inked, 500);
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    }
}
