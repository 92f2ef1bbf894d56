// Bitmaps: copies between contexts, key-colour copies, BMP decoding and PNG
// output.

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/internal.h"
#include "support/temp_dir.h"

namespace {

using namespace hh;

constexpr std::uint32_t WHITE = 0xFFFFFF;

HGDIOBJ Obj(HBITMAP b) { return reinterpret_cast<HGDIOBJ>(b); }

// A bitmap selected into a memory context for the length of a test.
struct MemoryBitmap {
    MemoryBitmap(int w, int h, const std::vector<std::uint32_t>& pixels) {
        bitmap = CreateBitmapFromPixels(w, h, pixels.data());
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, Obj(bitmap));
    }
    ~MemoryBitmap() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(Obj(bitmap));
    }
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
};

class Copies : public ::testing::Test {
protected:
    void SetUp() override {
        surface.Resize(16, 12, WHITE);
        dc = gdi::CreateSurfaceDc(&surface);
    }
    void TearDown() override { gdi::DestroySurfaceDc(dc); }
    std::uint32_t At(int x, int y) const { return surface.pixels[y * surface.width + x]; }

    gdi::Surface surface;
    HDC dc = nullptr;
};

// A 3 x 2 source: key colour magenta in its corners.
const std::vector<std::uint32_t> SOURCE = {0xFF00FF, 0x112233, 0xFF00FF,  //
                                           0x445566, 0x778899, 0xAABBCC};

TEST_F(Copies, BitBltCopiesTheRectangleAndNothingElse) {
    MemoryBitmap src(3, 2, SOURCE);
    ASSERT_TRUE(BitBlt(dc, 5, 4, 3, 2, src.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(5 + x, 4 + y), SOURCE[y * 3 + x]) << x << "," << y;
    }
    int changed = 0;
    for (std::uint32_t p : surface.pixels) changed += p != WHITE;
    EXPECT_EQ(changed, 6);
    // Part of the source, at an origin, partly outside the surface.
    surface.Resize(16, 12, WHITE);
    gdi::SetDcOrigin(dc, 2, 0);
    ASSERT_TRUE(BitBlt(dc, 12, 11, 2, 2, src.dc, 1, 0, SRCCOPY));
    EXPECT_EQ(At(14, 11), 0x112233u);
    EXPECT_EQ(At(15, 11), 0xFF00FFu);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, src.dc, 0, 0, 0x00EE0086)) << "only SRCCOPY";
}

TEST_F(Copies, BitBltRespectsTheClip) {
    MemoryBitmap src(3, 2, SOURCE);
    const Rect clip{0, 0, 6, 16};
    gdi::SetDcClip(dc, &clip);
    BitBlt(dc, 4, 0, 3, 2, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(At(4, 0), 0xFF00FFu);
    EXPECT_EQ(At(5, 0), 0x112233u);
    EXPECT_EQ(At(6, 0), WHITE);
}

TEST_F(Copies, TransparentImageLeavesTheKeyColourOut) {
    MemoryBitmap src(3, 2, SOURCE);
    const COLORREF key = GetPixel(src.dc, 0, 0);
    EXPECT_EQ(key, RGB(255, 0, 255));
    ASSERT_TRUE(TransparentImage(dc, 1, 1, 3, 2, src.dc, 0, 0, 3, 2, key));
    EXPECT_EQ(At(1, 1), WHITE);
    EXPECT_EQ(At(2, 1), 0x112233u);
    EXPECT_EQ(At(3, 1), WHITE);
    EXPECT_EQ(At(1, 2), 0x445566u);
    EXPECT_EQ(At(3, 2), 0xAABBCCu);
}

TEST_F(Copies, TransparentImageScalesByNearestNeighbour) {
    MemoryBitmap src(3, 2, SOURCE);
    ASSERT_TRUE(TransparentImage(dc, 0, 0, 6, 4, src.dc, 0, 0, 3, 2, RGB(255, 0, 255)));
    EXPECT_EQ(At(0, 0), WHITE);
    EXPECT_EQ(At(1, 1), WHITE);
    EXPECT_EQ(At(2, 0), 0x112233u);
    EXPECT_EQ(At(3, 1), 0x112233u);
    EXPECT_EQ(At(5, 3), 0xAABBCCu);
    EXPECT_EQ(At(0, 2), 0x445566u);
    EXPECT_EQ(At(6, 0), WHITE);
}

TEST_F(Copies, CopyWithinOneSurfaceReadsTheOriginalPixels) {
    for (int x = 0; x < 16; ++x) surface.pixels[x] = static_cast<std::uint32_t>(x);
    ASSERT_TRUE(BitBlt(dc, 2, 0, 10, 1, dc, 0, 0, SRCCOPY));
    for (int x = 2; x < 12; ++x) EXPECT_EQ(At(x, 0), static_cast<std::uint32_t>(x - 2));
}

TEST(Bitmaps, BadSizesGiveNoBitmap) {
    const std::uint32_t pixel = 0;
    EXPECT_EQ(CreateBitmapFromPixels(0, 1, &pixel), nullptr);
    EXPECT_EQ(CreateBitmapFromPixels(1, -1, &pixel), nullptr);
    EXPECT_EQ(CreateBitmapFromPixels(1, 1, nullptr), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 100000, 100000), nullptr);
    HBITMAP one = CreateBitmapFromPixels(1, 1, &pixel);
    ASSERT_NE(one, nullptr);
    DeleteObject(Obj(one));
}

// ---- BMP files, written here byte by byte.

void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    v[at] = x & 0xFF;
    v[at + 1] = (x >> 8) & 0xFF;
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
}

// The test picture: 5 x 3, pixel (x, y) has colour Expected(x, y); for the
// indexed depths the colour comes from a palette.
std::uint32_t PaletteColour(int index) {
    return static_cast<std::uint32_t>(((index * 37) & 0xFF) << 16 | ((index * 91) & 0xFF) << 8 |
                                      ((index * 53 + 7) & 0xFF));
}
int IndexAt(int x, int y, int bpp) { return (x + 2 * y) % (1 << bpp); }

std::uint32_t Expected(int x, int y, int bpp) {
    if (bpp <= 8) return PaletteColour(IndexAt(x, y, bpp));
    return static_cast<std::uint32_t>((x * 40) << 16 | (y * 70) << 8 | (x * 10 + y));
}

std::vector<std::uint8_t> MakeBmp(int bpp, bool topDown, int w = 5, int h = 3) {
    const int colours = bpp <= 8 ? (1 << bpp) : 0;
    const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    const std::size_t offset = 14 + 40 + colours * 4;
    std::vector<std::uint8_t> v(offset + stride * h, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, static_cast<std::uint32_t>(v.size()));
    Put32(v, 10, static_cast<std::uint32_t>(offset));
    Put32(v, 14, 40);
    Put32(v, 18, static_cast<std::uint32_t>(w));
    Put32(v, 22, static_cast<std::uint32_t>(topDown ? -h : h));
    Put16(v, 26, 1);
    Put16(v, 28, static_cast<std::uint32_t>(bpp));
    Put32(v, 30, 0);
    for (int i = 0; i < colours; ++i) {
        const std::uint32_t c = PaletteColour(i);
        v[54 + i * 4] = c & 0xFF;
        v[54 + i * 4 + 1] = (c >> 8) & 0xFF;
        v[54 + i * 4 + 2] = (c >> 16) & 0xFF;
    }
    for (int y = 0; y < h; ++y) {
        const int fileRow = topDown ? y : h - 1 - y;
        std::uint8_t* row = v.data() + offset + stride * fileRow;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = Expected(x, y, bpp);
            if (bpp <= 8) {
                const int bit = x * bpp;
                row[bit / 8] |=
                    static_cast<std::uint8_t>(IndexAt(x, y, bpp) << (8 - bpp - bit % 8));
            } else {
                std::uint8_t* p = row + x * (bpp / 8);
                p[0] = c & 0xFF;
                p[1] = (c >> 8) & 0xFF;
                p[2] = (c >> 16) & 0xFF;
            }
        }
    }
    return v;
}

TEST(BmpDecoding, EveryDepthBottomUpAndTopDown) {
    for (int bpp : {1, 4, 8, 24, 32}) {
        for (bool topDown : {false, true}) {
            const std::vector<std::uint8_t> file = MakeBmp(bpp, topDown);
            HBITMAP bitmap = CreateBitmapFromBmp(file.data(), file.size());
            ASSERT_NE(bitmap, nullptr) << bpp << " bits, top-down " << topDown;
            const gdi::Surface* s = gdi::BitmapSurface(bitmap);
            ASSERT_EQ(s->width, 5);
            ASSERT_EQ(s->height, 3);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x) {
                    EXPECT_EQ(s->pixels[y * 5 + x], Expected(x, y, bpp))
                        << bpp << " bits, top-down " << topDown << " at " << x << "," << y;
                }
            }
            DeleteObject(Obj(bitmap));
        }
    }
}

TEST(BmpDecoding, MalformedFilesGiveNoBitmap) {
    struct Case {
        const char* what;
        void (*spoil)(std::vector<std::uint8_t>&);
    };
    const Case cases[] = {
        {"empty", [](std::vector<std::uint8_t>& v) { v.clear(); }},
        {"bad magic", [](std::vector<std::uint8_t>& v) { v[0] = 'X'; }},
        {"cut in the header", [](std::vector<std::uint8_t>& v) { v.resize(30); }},
        {"cut in the palette", [](std::vector<std::uint8_t>& v) { v.resize(14 + 40 + 100); }},
        {"cut in the pixels", [](std::vector<std::uint8_t>& v) { v.pop_back(); }},
        {"pixels beyond the end", [](std::vector<std::uint8_t>& v) { Put32(v, 10, 0xFFFFFFF0u); }},
        {"header size beyond the end",
         [](std::vector<std::uint8_t>& v) { Put32(v, 14, 0x7FFFFFFF); }},
        {"zero width", [](std::vector<std::uint8_t>& v) { Put32(v, 18, 0); }},
        {"negative width", [](std::vector<std::uint8_t>& v) { Put32(v, 18, 0xFFFFFFFBu); }},
        {"zero height", [](std::vector<std::uint8_t>& v) { Put32(v, 22, 0); }},
        {"huge",
         [](std::vector<std::uint8_t>& v) {
             Put32(v, 18, 60000);
             Put32(v, 22, 60000);
         }},
        {"most negative height", [](std::vector<std::uint8_t>& v) { Put32(v, 22, 0x80000000u); }},
        {"two planes", [](std::vector<std::uint8_t>& v) { Put16(v, 26, 2); }},
        {"odd depth", [](std::vector<std::uint8_t>& v) { Put16(v, 28, 7); }},
        {"run-length coded", [](std::vector<std::uint8_t>& v) { Put32(v, 30, 1); }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = MakeBmp(8, false);
        c.spoil(file);
        EXPECT_EQ(CreateBitmapFromBmp(file.data(), file.size()), nullptr) << c.what;
    }
    EXPECT_EQ(CreateBitmapFromBmp(nullptr, 100), nullptr);
}

TEST(BmpDecoding, IndexBeyondAShortPaletteReadsAsBlack) {
    std::vector<std::uint8_t> file = MakeBmp(4, true, 2, 1);
    Put32(file, 46, 2);             // a palette of two colours used
    file[14 + 40 + 16 * 4] = 0x3F;  // pixels with index 3 and 15
    HBITMAP bitmap = CreateBitmapFromBmp(file.data(), file.size());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(gdi::BitmapSurface(bitmap)->pixels[0], 0u);
    EXPECT_EQ(gdi::BitmapSurface(bitmap)->pixels[1], 0u);
    DeleteObject(Obj(bitmap));
}

// ---- PNG output.

using vktest::TempDir;

TEST(Png, WrittenPixelsReadBack) {
    TempDir dir;
    ASSERT_FALSE(dir.String().empty());
    gdi::Surface s;
    s.Resize(7, 3, 0x102030);
    s.pixels[7 + 4] = 0xFF8001;
    const std::string file = dir.String() + "/shot.png";
    ASSERT_TRUE(gdi::WritePng(file.c_str(), s));

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(image.width, 7u);
    ASSERT_EQ(image.height, 3u);
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(rgb[0], 0x10);
    EXPECT_EQ(rgb[1], 0x20);
    EXPECT_EQ(rgb[2], 0x30);
    EXPECT_EQ(rgb[(7 + 4) * 3], 0xFF);
    EXPECT_EQ(rgb[(7 + 4) * 3 + 1], 0x80);
    EXPECT_EQ(rgb[(7 + 4) * 3 + 2], 0x01);

    EXPECT_FALSE(gdi::WritePng((dir.String() + "/missing/shot.png").c_str(), s));
    gdi::Surface empty;
    EXPECT_FALSE(gdi::WritePng(file.c_str(), empty));
}

}  // namespace
