// The program's bitmaps as the platform draws them: at the device's size
// from their BMP files, in windows of a higher scale from the same drawing
// at four or eight times the size.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/resample.h"
#include "platform/window.h"
#include "resources/resources.h"

namespace {

using namespace hh;

constexpr std::uint32_t KEY = 0xFF00FF;
constexpr std::uint32_t BACKGROUND = 0x00C000;
constexpr int MIDDLE = 4;
constexpr int LARGE = 8;

HGDIOBJ Obj(HBITMAP b) { return reinterpret_cast<HGDIOBJ>(b); }

std::uint32_t BigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
std::int32_t LittleEndian32(const unsigned char* p) {
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
}

// Each bitmap, its size on the device and whether it is drawn keyed.
struct Case {
    UINT id;
    int width, height;
    bool keyed;
};
const Case kCases[] = {
    {IDB_BADGE_FIRST + 0, 36, 36, true}, {IDB_BADGE_FIRST + 1, 36, 36, true},
    {IDB_BADGE_FIRST + 2, 36, 36, true}, {IDB_BADGE_FIRST + 3, 36, 36, true},
    {IDB_BADGE_FIRST + 4, 36, 36, true}, {IDB_BADGE_FIRST + 5, 36, 36, true},
    {IDB_EMBLEM, 120, 120, false},       {IDB_MOBILE, 120, 157, false},
    {IDB_SCROLL_ARROW, 23, 14, true},
};

const ImageResource* Entry(UINT id) {
    for (const ImageResource& b : ProgramResources().bitmaps)
        if (b.id == id) return &b;
    return nullptr;
}

TEST(ResourceBitmaps, EachIsItsBmpFileThenPngsAtFourAndEightTimesItsSize) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        const ImageResource* b = Entry(c.id);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->data.size(), 3u);
        ASSERT_EQ(b->sizes.size(), 3u);
        ASSERT_GE(b->sizes[0], 54u);
        EXPECT_EQ(b->data[0][0], 'B');
        EXPECT_EQ(b->data[0][1], 'M');
        EXPECT_EQ(LittleEndian32(b->data[0] + 18), c.width);
        EXPECT_EQ(LittleEndian32(b->data[0] + 22), c.height);
        for (std::size_t i : {1u, 2u}) {
            const std::uint32_t multiple = i == 1 ? MIDDLE : LARGE;
            ASSERT_GE(b->sizes[i], 24u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data[i]) + 1, 3), "PNG");
            EXPECT_EQ(BigEndian32(b->data[i] + 16), c.width * multiple);
            EXPECT_EQ(BigEndian32(b->data[i] + 20), c.height * multiple);
        }
    }
}

// The bitmap drawn at (0, 0) of a surface of the given scale as the
// program draws it: keyed by its top-left pixel, or opaque.
gdi::Surface DrawAt(HBITMAP bitmap, const Case& c, int scale) {
    gdi::Surface surface;
    surface.scale = scale;
    surface.Resize(c.width * scale, c.height * scale, BACKGROUND);
    HDC dc = gdi::CreateSurfaceDc(&surface);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, Obj(bitmap));
    if (c.keyed) {
        TransparentImage(dc, 0, 0, c.width, c.height, memory, 0, 0, c.width, c.height,
                         GetPixel(memory, 0, 0));
    } else {
        BitBlt(dc, 0, 0, c.width, c.height, memory, 0, 0, SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    gdi::DestroySurfaceDc(dc);
    return surface;
}

int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// At scale 1 the BMP file's pixels, as before there were companions. At
// scale 3 the drawing at four times the size averaged down (keyed ones with
// no pixel of the key colour, and each pixel the drawing's average wherever
// the key is not near), which is far from the small bitmap enlarged. At
// scales 4 and 8 the drawings themselves. A bitmap loaded again after the
// first was deleted draws the same.
TEST(ResourceBitmaps, ScaledSurfacesDrawThemFromTheirLargeDrawing) {
    RegisterModuleResources(nullptr, &ProgramResources());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        const ImageResource* entry = Entry(c.id);
        ASSERT_NE(entry, nullptr);
        HBITMAP small = CreateBitmapFromBmp(entry->data[0], entry->sizes[0]);
        ASSERT_NE(small, nullptr);
        const gdi::Surface& own = *gdi::BitmapSurface(small);
        gdi::Surface middle, large;
        ASSERT_TRUE(gdi::ReadPng(entry->data[1], entry->sizes[1], 16384, 1 << 24, &middle));
        ASSERT_TRUE(gdi::ReadPng(entry->data[2], entry->sizes[2], 16384, 1 << 24, &large));
        auto shown = [&](std::uint32_t p) { return c.keyed && p == KEY ? BACKGROUND : p; };

        HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), c.id);
        ASSERT_NE(bitmap, nullptr);
        const gdi::Surface one = DrawAt(bitmap, c, 1);
        for (std::size_t i = 0; i < own.pixels.size(); ++i)
            ASSERT_EQ(one.pixels[i], shown(own.pixels[i])) << i;

        const gdi::Surface three = DrawAt(bitmap, c, 3);
        const int w = c.width * 3, h = c.height * 3;
        std::vector<std::uint32_t> averaged(static_cast<std::size_t>(w) * h);
        gdi::ResampleExact(middle.pixels.data(), middle.width, middle.height, averaged.data(), w,
                           h);
        int unlikeEnlarged = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = three.pixels[static_cast<std::size_t>(y) * w + x];
                ASSERT_NE(p, KEY) << x << "," << y;
                // Nor is any tinted by it: the drawings have no purple.
                const int r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
                ASSERT_FALSE(r > g + 60 && b > g + 60) << std::hex << p << " " << x << "," << y;
                if (p != shown(own.pixels[static_cast<std::size_t>(y / 3) * c.width + x / 3]))
                    ++unlikeEnlarged;
                bool nearKey = false;
                for (int my = y * MIDDLE / 3; my < ((y + 1) * MIDDLE + 2) / 3; ++my)
                    for (int mx = x * MIDDLE / 3; mx < ((x + 1) * MIDDLE + 2) / 3; ++mx)
                        nearKey = nearKey || middle.pixels[static_cast<std::size_t>(my) *
                                                               middle.width + mx] == KEY;
                if (nearKey) continue;
                const std::uint32_t e = averaged[static_cast<std::size_t>(y) * w + x];
                for (int shift : {0, 8, 16})
                    ASSERT_LE(std::abs(Channel(p, shift) - Channel(e, shift)), 1)
                        << x << "," << y;
            }
        // Every edge of the drawing differs from the blocks of the enlargement.
        EXPECT_GT(unlikeEnlarged, w * h / 20);

        for (const gdi::Surface* drawing : {&middle, &large}) {
            const gdi::Surface same = DrawAt(bitmap, c, drawing->width / c.width);
            for (std::size_t i = 0; i < drawing->pixels.size(); ++i)
                ASSERT_EQ(same.pixels[i], shown(drawing->pixels[i])) << i;
        }

        DeleteObject(Obj(bitmap));
        HBITMAP again = LoadBitmapW(GetModuleHandleW(nullptr), c.id);
        EXPECT_EQ(DrawAt(again, c, 3).pixels, three.pixels);
        DeleteObject(Obj(again));
        DeleteObject(Obj(small));
    }
    RegisterModuleResources(nullptr, nullptr);
}

}  // namespace
