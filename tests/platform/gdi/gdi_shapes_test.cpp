// Shapes, objects and context state, checked pixel by pixel on surfaces
// made for each test.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/internal.h"

namespace {

using namespace hh;

constexpr std::uint32_t WHITE = 0xFFFFFF;

HGDIOBJ Obj(HPEN p) { return reinterpret_cast<HGDIOBJ>(p); }
HGDIOBJ Obj(HBRUSH b) { return reinterpret_cast<HGDIOBJ>(b); }
HGDIOBJ Obj(HBITMAP b) { return reinterpret_cast<HGDIOBJ>(b); }

class Canvas : public ::testing::Test {
protected:
    void SetUp() override {
        surface.Resize(64, 48, WHITE);
        dc = gdi::CreateSurfaceDc(&surface);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override { gdi::DestroySurfaceDc(dc); }

    std::uint32_t At(int x, int y) const { return surface.pixels[y * surface.width + x]; }
    // Every pixel that is not white, as (x, y) pairs in row order.
    std::vector<Point> Ink(const gdi::Surface& s) const {
        std::vector<Point> ink;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                if (s.pixels[y * s.width + x] != WHITE) ink.push_back({x, y});
            }
        }
        return ink;
    }

    gdi::Surface surface;
    HDC dc = nullptr;
};

TEST_F(Canvas, RectangleOutlinesUpToRightMinusOneAndFillsInside) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, Obj(red));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    ASSERT_TRUE(Rectangle(dc, 2, 3, 10, 8));
    for (int x = 2; x <= 9; ++x) {
        EXPECT_EQ(At(x, 3), 0u) << x;
        EXPECT_EQ(At(x, 7), 0u) << x;
        EXPECT_EQ(At(x, 8), WHITE) << "bottom is exclusive at x " << x;
    }
    for (int y = 3; y <= 7; ++y) {
        EXPECT_EQ(At(2, y), 0u) << y;
        EXPECT_EQ(At(9, y), 0u) << y;
        EXPECT_EQ(At(10, y), WHITE) << "right is exclusive at y " << y;
        EXPECT_EQ(At(1, y), WHITE);
    }
    for (int y = 4; y <= 6; ++y) {
        for (int x = 3; x <= 8; ++x) EXPECT_EQ(At(x, y), 0xFF0000u) << x << "," << y;
    }
    EXPECT_EQ(Ink(surface).size(), 8u * 5u);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(Obj(red));
}

TEST_F(Canvas, NullPenAndNullBrush) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, Obj(blue));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, 4, 3);  // no pen: the brush fills the whole box
    EXPECT_EQ(Ink(surface).size(), 12u);
    EXPECT_EQ(At(3, 2), 0x0000FFu);
    surface.Resize(64, 48, WHITE);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, 0, 0, 4, 3);  // no brush: only the outline, inside untouched
    EXPECT_EQ(Ink(surface).size(), 10u);
    EXPECT_EQ(At(1, 1), WHITE);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(Obj(blue));
}

// The frame of five points (left, top), (right - 1, top), (right - 1,
// bottom - 1), (left, bottom - 1), (left, top) covers exactly the border of
// Rectangle(left, top, right, bottom).
TEST_F(Canvas, FivePointFrameCoversTheRectangleBorder) {
    struct Box {
        int left, top, right, bottom;
    };
    const Box boxes[] = {{2, 3, 10, 8}, {0, 0, 64, 48}, {5, 5, 6, 9},    {5, 5, 9, 6},
                         {1, 1, 3, 3},  {-4, -2, 7, 5}, {60, 40, 70, 50}};
    for (const Box& b : boxes) {
        gdi::Surface rectSurface;
        rectSurface.Resize(64, 48, WHITE);
        HDC rectDc = gdi::CreateSurfaceDc(&rectSurface);
        SelectObject(rectDc, GetStockObject(NULL_BRUSH));
        Rectangle(rectDc, b.left, b.top, b.right, b.bottom);

        surface.Resize(64, 48, WHITE);
        const Point frame[5] = {{b.left, b.top},
                                {b.right - 1, b.top},
                                {b.right - 1, b.bottom - 1},
                                {b.left, b.bottom - 1},
                                {b.left, b.top}};
        ASSERT_TRUE(Polyline(dc, frame, 5));
        EXPECT_EQ(surface.pixels, rectSurface.pixels)
            << "box " << b.left << "," << b.top << "," << b.right << "," << b.bottom;
        EXPECT_FALSE(Ink(surface).empty());
        gdi::DestroySurfaceDc(rectDc);
    }
}

TEST_F(Canvas, PolylineIncludesEveryEndPointAndUsesThePenColour) {
    HPEN green = CreatePen(PS_SOLID, 0, RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(dc, Obj(green));
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    const Point diagonal[2] = {{0, 0}, {5, 5}};
    Polyline(dc, diagonal, 2);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(At(i, i), 0x00FF00u) << i;
    EXPECT_EQ(Ink(surface).size(), 6u);
    SelectObject(dc, old);
    DeleteObject(Obj(green));
}

TEST_F(Canvas, EllipseStaysInsideItsBoxAndTouchesEverySide) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, Obj(red));
    const int l = 4, t = 6, r = 40, b = 30;
    ASSERT_TRUE(Ellipse(dc, l, t, r, b));
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (const Point& p : Ink(surface)) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_EQ(minX, l);
    EXPECT_EQ(maxX, r - 1);
    EXPECT_EQ(minY, t);
    EXPECT_EQ(maxY, b - 1);
    EXPECT_EQ(At((l + r) / 2, (t + b) / 2), 0xFF0000u) << "filled with the brush";
    EXPECT_EQ(At(l, t), WHITE) << "corners of the box stay outside";
    EXPECT_EQ(At(r - 1, b - 1), WHITE);
    EXPECT_EQ(At(l, (t + b) / 2), 0u) << "outlined with the pen";
    EXPECT_EQ(At((l + r) / 2, t), 0u);
    // The outline is closed: walking in from the left on every row meets
    // the pen before the brush.
    for (int y = t; y < b; ++y) {
        int x = l;
        while (x < r && At(x, y) == WHITE) ++x;
        ASSERT_LT(x, r) << "row " << y;
        EXPECT_EQ(At(x, y), 0u) << "row " << y;
    }
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(Obj(red));
}

TEST_F(Canvas, DrawingOutsideTheClipChangesNoPixel) {
    const Rect clip{10, 8, 30, 20};
    gdi::SetDcClip(dc, &clip);
    // Text with an opaque blue background first: its box spreads over the clip.
    SetBkColor(dc, RGB(0, 0, 255));
    Rect textBox{0, 0, 64, 48};
    DrawTextW(dc, u"Проверка отсечения", -1, &textBox, DT_WORDBREAK | DT_NOCLIP);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, Obj(red));
    Rectangle(dc, 0, 0, 64, 48);
    Ellipse(dc, 0, 0, 64, 48);
    const Point line[3] = {{0, 0}, {63, 47}, {0, 47}};
    Polyline(dc, line, 3);
    const Rect all{0, 0, 64, 48};
    FillRect(dc, &all, red);
    SetPixel(dc, 2, 2, RGB(0, 0, 255));
    for (const Point& p : Ink(surface)) {
        EXPECT_TRUE(p.x >= clip.left && p.x < clip.right && p.y >= clip.top && p.y < clip.bottom)
            << p.x << "," << p.y;
    }
    EXPECT_EQ(Ink(surface).size(), 20u * 12u) << "inside the clip the drawing happens";
    gdi::SetDcClip(dc, nullptr);
    SetPixel(dc, 2, 2, RGB(0, 0, 255));
    EXPECT_EQ(At(2, 2), 0x0000FFu) << "a null clip is the whole surface";
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(Obj(red));
}

TEST_F(Canvas, OriginIsAddedToEveryCoordinate) {
    gdi::SetDcOrigin(dc, 10, 20);
    Rectangle(dc, 0, 0, 3, 3);
    EXPECT_EQ(At(10, 20), 0u);
    EXPECT_EQ(At(12, 22), 0u);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, -11, 0), CLR_INVALID);
}

TEST_F(Canvas, PixelsAndColoursAreConvertedAtTheInterface) {
    EXPECT_EQ(SetPixel(dc, 3, 4, RGB(0x12, 0x34, 0x56)), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(At(3, 4), 0x123456u) << "surfaces hold 0x00RRGGBB";
    EXPECT_EQ(GetPixel(dc, 3, 4), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(GetPixel(dc, 64, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, -1), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, 64, 0, 0), CLR_INVALID);
}

TEST_F(Canvas, SaveAndRestoreBringBackObjectsColoursOriginAndClip) {
    HPEN red = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    HPEN blue = CreatePen(PS_SOLID, 0, RGB(0, 0, 255));
    SelectObject(dc, Obj(red));
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, TRANSPARENT);
    const int first = SaveDC(dc);
    EXPECT_EQ(first, 1);
    SelectObject(dc, Obj(blue));
    EXPECT_EQ(SetTextColor(dc, RGB(9, 9, 9)), RGB(1, 2, 3));
    SetBkMode(dc, OPAQUE);
    gdi::SetDcOrigin(dc, 5, 5);
    const Rect clip{0, 0, 1, 1};
    gdi::SetDcClip(dc, &clip);
    EXPECT_EQ(SaveDC(dc), 2);
    SelectObject(dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(RestoreDC(dc, -1));  // back to blue, origin 5, clip
    SetPixel(dc, 0, 0, 0);
    EXPECT_EQ(At(5, 5), WHITE) << "the clip was restored with the state";
    ASSERT_TRUE(RestoreDC(dc, first));
    EXPECT_EQ(SetTextColor(dc, 0), RGB(1, 2, 3));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), TRANSPARENT);
    const Point line[2] = {{0, 0}, {2, 0}};
    Polyline(dc, line, 2);
    EXPECT_EQ(At(0, 0), 0xFF0000u) << "red pen, no origin";
    EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing left to restore";
    EXPECT_FALSE(RestoreDC(dc, 1));
    // The blue pen was only held by the saved states: it can be deleted now.
    EXPECT_TRUE(DeleteObject(Obj(blue)));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(Obj(red)));
}

TEST_F(Canvas, SelectReturnsThePreviousObjectOfTheSameKind) {
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 255, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    EXPECT_EQ(SelectObject(dc, Obj(pen)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, Obj(brush)), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), Obj(pen));
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_BRUSH)), Obj(brush));
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    EXPECT_EQ(SelectObject(dc, Obj(bitmap)), nullptr) << "a window context holds no bitmap";
    EXPECT_TRUE(DeleteObject(Obj(pen)));
    EXPECT_TRUE(DeleteObject(Obj(brush)));
    EXPECT_TRUE(DeleteObject(Obj(bitmap)));
    EXPECT_FALSE(DeleteObject(Obj(bitmap))) << "a handle is deleted once";
}

TEST_F(Canvas, StockObjectsSurviveDeleteObject) {
    for (int which :
         {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT}) {
        HGDIOBJ stock = GetStockObject(which);
        ASSERT_NE(stock, nullptr) << which;
        EXPECT_TRUE(DeleteObject(stock));
        EXPECT_EQ(GetStockObject(which), stock);
    }
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, 0, 0, 3, 3);
    EXPECT_EQ(At(1, 1), 0u);
    EXPECT_EQ(At(0, 0), WHITE);
    surface.Resize(64, 48, 0);
    Rectangle(dc, 0, 0, 3, 3);
    EXPECT_EQ(At(0, 0), WHITE) << "the white pen";
}

TEST_F(Canvas, ASelectedObjectIsDeletedOnlyOnceDeselected) {
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(dc, Obj(green));
    EXPECT_TRUE(DeleteObject(Obj(green)));
    Rectangle(dc, 0, 0, 4, 4);
    EXPECT_EQ(At(1, 1), 0x00FF00u) << "still selected, still drawing";
    SelectObject(dc, GetStockObject(WHITE_BRUSH));  // frees it
    EXPECT_EQ(SelectObject(dc, Obj(green)), nullptr) << "the handle is gone";
}

TEST_F(Canvas, MemoryContextDrawsIntoItsBitmap) {
    HDC memory = CreateCompatibleDC(dc);
    ASSERT_NE(memory, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 6);
    ASSERT_NE(bitmap, nullptr);
    BitmapInfo info{};
    ASSERT_EQ(GetObjectW(Obj(bitmap), sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 6);
    EXPECT_EQ(info.bitsPixel, 32);
    EXPECT_EQ(GetPixel(memory, 0, 0), CLR_INVALID) << "no bitmap selected yet";
    HGDIOBJ previous = SelectObject(memory, Obj(bitmap));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 255, 255)) << "a new bitmap is white";
    SetPixel(memory, 7, 5, RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(memory, 7, 5), RGB(10, 20, 30));
    EXPECT_EQ(gdi::BitmapSurface(bitmap)->pixels[5 * 8 + 7], 0x0A141Eu);
    EXPECT_EQ(GetPixel(memory, 8, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(memory, previous), Obj(bitmap));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_FALSE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(Obj(bitmap)));
    EXPECT_EQ(GetObjectW(Obj(bitmap), sizeof info, &info), 0);
}

TEST(GdiHandles, InvalidHandlesAreRefused) {
    int local = 0;
    auto* bogusDc = reinterpret_cast<HDC>(&local);
    EXPECT_FALSE(Rectangle(bogusDc, 0, 0, 1, 1));
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(bogusDc, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(&local)));
    EXPECT_FALSE(DeleteDC(nullptr));
    EXPECT_EQ(GetDC(nullptr), nullptr) << "no window system registered";
}

TEST(GdiHandles, WindowContextsComeFromTheRegisteredProvider) {
    static gdi::Surface screen;
    screen.Resize(4, 4, WHITE);
    gdi::SetWindowDcProvider([](HWND) { return gdi::CreateSurfaceDc(&screen); });
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    SetPixel(dc, 1, 1, 0);
    EXPECT_EQ(screen.pixels[5], 0u);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_FALSE(DeleteDC(dc)) << "ReleaseDC destroyed it";
    gdi::SetWindowDcProvider(nullptr);
}

}  // namespace
