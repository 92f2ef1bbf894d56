// Drawing on surfaces of a higher scale: the same calls in device pixels,
// lines and frames as wide as a device pixel, text from a larger face,
// pictures from their own pixels, and the damaged box of every call.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "canvas.h"
#include "platform/gdi/internal.h"

namespace {

using namespace hh;

constexpr std::uint32_t WHITE = 0xFFFFFF;

HGDIOBJ Obj(HPEN p) { return reinterpret_cast<HGDIOBJ>(p); }
HGDIOBJ Obj(HBRUSH b) { return reinterpret_cast<HGDIOBJ>(b); }
HGDIOBJ Obj(HBITMAP b) { return reinterpret_cast<HGDIOBJ>(b); }

using Canvas = gdi_test::FilledCanvas<WHITE>;

// Shapes, fills, single pixels and copies of a bitmap, through an origin and
// a clip, as a program paints a window.
void DrawScene(HDC dc) {
    gdi::SetDcOrigin(dc, 3, 2);
    const Rect clip{1, 1, 46, 36};
    gdi::SetDcClip(dc, &clip);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0x80));
    HBRUSH brush = CreateSolidBrush(RGB(0xE0, 0x40, 0x40));
    SelectObject(dc, Obj(pen));
    SelectObject(dc, Obj(brush));
    Rectangle(dc, 2, 3, 12, 9);
    Rectangle(dc, 40, 30, 50, 40);  // cut by the clip
    const Point frame[5] = {{14, 2}, {24, 2}, {24, 10}, {14, 10}, {14, 2}};
    Polyline(dc, frame, 5);
    const Rect fill{26, 4, 30, 20};
    FillRect(dc, &fill, brush);
    SetPixel(dc, 5, 20, RGB(0, 0xFF, 0));
    const std::uint32_t pattern[6] = {0x112233, 0x445566, 0x778899, 0xFF00FF, 0x000000, 0xABCDEF};
    HBITMAP bitmap = CreateBitmapFromPixels(3, 2, pattern);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, Obj(bitmap));
    BitBlt(dc, 8, 24, 3, 2, memory, 0, 0, SRCCOPY);
    TransparentImage(dc, 14, 24, 3, 2, memory, 0, 0, 3, 2, RGB(0xFF, 0, 0xFF));
    BitBlt(dc, 20, 24, 6, 4, memory, 0, 0, SRCCOPY);  // beyond the bitmap: only what it has
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(Obj(bitmap));
    DeleteObject(Obj(pen));
    DeleteObject(Obj(brush));
}

TEST(GdiScale, StraightShapesFillsAndCopiesCoverTheirDevicePixelsWhole) {
    Canvas one(48, 40, 1);
    DrawScene(one.dc);
    for (int s : {2, 3}) {
        Canvas big(48, 40, s);
        DrawScene(big.dc);
        int wrong = 0;
        for (int y = 0; y < big.surface.height && wrong < 5; ++y)
            for (int x = 0; x < big.surface.width && wrong < 5; ++x)
                if (big.At(x, y) != one.At(x / s, y / s)) {
                    ADD_FAILURE() << "scale " << s << " pixel " << x << "," << y << " is "
                                  << std::hex << big.At(x, y) << ", device pixel "
                                  << one.At(x / s, y / s);
                    ++wrong;
                }
    }
}

TEST(GdiScale, SlantedLinesAndEllipseOutlinesAreADevicePixelWide) {
    const int s = 3;
    Canvas c(40, 40, s);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0x40, 0xB0, 0x50));
    SelectObject(c.dc, Obj(pen));
    SelectObject(c.dc, Obj(brush));
    Ellipse(c.dc, 0, 0, 20, 20);
    // Along the middle row: outline, fill, outline, each outline s pixels.
    const int row = 10 * s;
    int first = 0;
    while (c.At(first, row) == WHITE) ++first;
    int run = 0;
    while (c.At(first + run, row) == 0) ++run;
    EXPECT_EQ(run, s);
    EXPECT_EQ(c.At(10 * s, row), 0x40B050u);
    // A slanted line is as thick as a straight one, across it.
    const Point slant[2] = {{22, 2}, {38, 34}};
    Polyline(c.dc, slant, 2);
    const int y = 18 * s;
    int ink = 0;
    for (int x = 22 * s; x < 40 * s; ++x) ink += c.At(x, y) == 0;
    EXPECT_GE(ink, s);
    EXPECT_LE(ink, 2 * s);
    DeleteObject(Obj(pen));
    DeleteObject(Obj(brush));
}

// Ink of the surface: its bounding box and whether any s x s block of a
// device pixel holds more than one colour (text drawn at the surface's own
// resolution, not enlarged).
struct Ink {
    Rect box{1 << 20, 1 << 20, -1, -1};
    bool finerThanDevicePixels = false;
};
Ink InkOf(const Canvas& c) {
    Ink ink;
    const int s = c.surface.scale;
    for (int y = 0; y < c.surface.height; ++y)
        for (int x = 0; x < c.surface.width; ++x) {
            if (c.At(x, y) == WHITE) continue;
            ink.box = Rect{std::min(ink.box.left, x), std::min(ink.box.top, y),
                           std::max(ink.box.right, x + 1), std::max(ink.box.bottom, y + 1)};
            if (c.At(x, y) != c.At(x / s * s, y / s * s)) ink.finerThanDevicePixels = true;
        }
    return ink;
}

TEST(GdiScale, TextIsRasterisedAtTheScaleAndKeepsTheDeviceLayout) {
    struct Case {
        const char16_t* text;
        UINT format;
    };
    const Case cases[] = {
        {u"Вопрос 1-1", DT_LEFT | DT_SINGLELINE},
        {u"Велосипедист хочет прокатить ребёнка", DT_LEFT | DT_SINGLELINE},
        {u"00:00:20", DT_RIGHT | DT_SINGLELINE | DT_NOCLIP},  // must end where the device's does
        {u"Длинная строка текста, которая переносится по словам.", DT_CENTER | DT_WORDBREAK},
    };
    for (const Case& k : cases) {
        Canvas one(240, 80, 1);
        Rect r1{10, 5, 230, 75};
        DrawTextW(one.dc, k.text, -1, &r1, k.format);
        const Ink a = InkOf(one);
        for (int s : {2, 3}) {
            Canvas big(240, 80, s);
            Rect r{10, 5, 230, 75};
            DrawTextW(big.dc, k.text, -1, &r, k.format);
            const Ink b = InkOf(big);
            EXPECT_TRUE(b.finerThanDevicePixels) << "scale " << s;
            // The same place as on the device, to a device pixel or so, and
            // never outside the box (not even when nothing clips it).
            EXPECT_NEAR(b.box.left, a.box.left * s, s) << "scale " << s;
            EXPECT_NEAR(b.box.right, a.box.right * s, s) << "scale " << s;
            EXPECT_NEAR(b.box.top, a.box.top * s, 2 * s) << "scale " << s;
            EXPECT_NEAR(b.box.bottom, a.box.bottom * s, 2 * s) << "scale " << s;
            EXPECT_GE(b.box.left, 10 * s);
            EXPECT_LE(b.box.right, 230 * s);
        }
    }
}

// A picture of 720 x 30 whose every third column is black: averaged down to
// the device's 240 pixels it is a grey of one third; at scale 3 its own
// pixels show.
TEST(GdiScale, WidePicturesShowAtTheDeviceWidthAndFromTheirOwnPixelsAbove) {
    gdi::SetPictureFitWidth(240);
    std::vector<std::uint32_t> stripes(720 * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 720; ++x) stripes[y * 720 + x] = x % 3 == 0 ? 0x000000 : 0xFFFFFF;
    HBITMAP picture = CreateBitmapFromPixels(720, 30, stripes.data());
    gdi::FitPicture(picture);
    BitmapInfo info{};
    ASSERT_NE(GetObjectW(Obj(picture), sizeof info, &info), 0);
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(info.height, 10);

    auto Draw = [&](Canvas& c) {
        HDC memory = CreateCompatibleDC(c.dc);
        HGDIOBJ old = SelectObject(memory, Obj(picture));
        BitBlt(c.dc, 0, 0, 240, 10, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    };
    Canvas one(240, 10, 1);
    Draw(one);
    EXPECT_EQ(one.At(100, 5), 0xAAAAAAu);  // two thirds white
    Canvas three(240, 10, 3);
    Draw(three);
    for (int x : {0, 1, 2, 3, 300, 301, 302, 717, 718, 719})
        EXPECT_EQ(three.At(x, 15), stripes[15 * 720 + x]) << x;
    Canvas two(240, 10, 2);
    Draw(two);
    // 720 columns into 480: each pixel covers one and a half, a black one
    // in at most one of them.
    for (int x = 0; x < 480; ++x) {
        const std::uint32_t p = two.At(x, 10) & 0xFF;
        EXPECT_GE(p, 0x55u) << x;
        EXPECT_LE(p, 0xFFu) << x;
    }

    // Pictures no wider than the device are left as they are.
    const std::uint32_t small[2] = {0x123456, 0x654321};
    HBITMAP narrow = CreateBitmapFromPixels(2, 1, small);
    gdi::FitPicture(narrow);
    ASSERT_NE(GetObjectW(Obj(narrow), sizeof info, &info), 0);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(gdi::BitmapSurface(narrow)->pixels, gdi::PixelVector(small, small + 2));
    DeleteObject(Obj(narrow));
    DeleteObject(Obj(picture));
    gdi::SetPictureFitWidth(0);
}

TEST(GdiScale, APictureCopiedWhileItIsResampledMatchesItsLaterCopies) {
    gdi::SetPictureFitWidth(240);
    std::vector<std::uint32_t> noise(604 * 90);
    std::uint32_t seed = 1;
    for (auto& p : noise) p = seed = seed * 1103515245u + 12345u;  // any fourth byte
    // Where it goes, the clip, and which part of the picture.
    struct Case {
        int x, y;
        Rect clip;
        int srcX, srcY, width, height;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 240, 100}, 0, 0, 240, 36},     // whole
        {-20, 5, {0, 0, 240, 100}, 0, 0, 240, 36},   // partly off the left
        {30, 10, {40, 12, 200, 30}, 0, 0, 240, 36},  // clipped on every side
        {10, 4, {0, 0, 240, 100}, 50, 6, 120, 20},   // a part of the picture
        {0, 50, {0, 0, 240, 60}, 0, 0, 240, 36},     // below the clip but for a few rows
        {0, 0, {0, 0, 240, 100}, 200, 0, 100, 36},   // beyond the picture's right edge
        {20, 0, {0, 0, 240, 100}, -10, -4, 100, 36}, // from before its left and top edges
    };
    for (int scale : {2, 3}) {
        for (const Case& c : cases) {
            HBITMAP picture = CreateBitmapFromPixels(604, 90, noise.data());
            gdi::FitPicture(picture);
            auto Draw = [&](Canvas& canvas) {
                gdi::SetDcClip(canvas.dc, &c.clip);
                HDC memory = CreateCompatibleDC(canvas.dc);
                HGDIOBJ old = SelectObject(memory, Obj(picture));
                BitBlt(canvas.dc, c.x, c.y, c.width, c.height, memory, c.srcX, c.srcY, SRCCOPY);
                SelectObject(memory, old);
                DeleteDC(memory);
            };
            Canvas fresh(240, 100, scale), kept(240, 100, scale);
            Rect a{}, b{};
            fresh.surface.TakeDamage(&a);
            kept.surface.TakeDamage(&b);
            Draw(fresh);  // resampled as it is drawn
            Draw(kept);   // from the pixels kept for the scale
            const std::string name = "scale " + std::to_string(scale) + " at " +
                                     std::to_string(c.x) + "," + std::to_string(c.y);
            EXPECT_TRUE(fresh.surface.pixels == kept.surface.pixels) << name;
            ASSERT_EQ(fresh.surface.TakeDamage(&a), kept.surface.TakeDamage(&b)) << name;
            EXPECT_EQ(std::vector<int>({a.left, a.top, a.right, a.bottom}),
                      std::vector<int>({b.left, b.top, b.right, b.bottom}))
                << name;
            DeleteObject(Obj(picture));
        }
    }
    gdi::SetPictureFitWidth(0);
}

TEST(GdiScale, EachCallWidensTheDamagedBoxByWhatItTouched) {
    Canvas c(100, 100, 2);
    Rect taken;
    ASSERT_TRUE(c.surface.TakeDamage(&taken));  // the blank surface at first
    EXPECT_FALSE(c.surface.TakeDamage(&taken));
    const Rect clip{0, 0, 50, 50};
    gdi::SetDcClip(c.dc, &clip);
    const Rect a{10, 10, 20, 15};
    FillRect(c.dc, &a, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetPixel(c.dc, 40, 45, RGB(1, 2, 3));
    const Rect outside{60, 60, 70, 70};  // clipped away: no damage
    FillRect(c.dc, &outside, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_TRUE(c.surface.TakeDamage(&taken));
    EXPECT_EQ(taken.left, 20);
    EXPECT_EQ(taken.top, 20);
    EXPECT_EQ(taken.right, 82);
    EXPECT_EQ(taken.bottom, 92);
}

}  // namespace
