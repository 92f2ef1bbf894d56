// Bitmaps with a companion: the same drawing at a whole multiple of their
// size, which copies to surfaces of a higher scale read instead of the
// bitmap's own pixels enlarged; keyed copies keep the key exact.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "canvas.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/resample.h"

namespace {

using namespace hh;

constexpr std::uint32_t KEY = 0xFF00FF;
constexpr std::uint32_t BACKGROUND = 0x00C000;

HGDIOBJ Obj(HBITMAP b) { return reinterpret_cast<HGDIOBJ>(b); }

using Canvas = gdi_test::FilledCanvas<BACKGROUND>;

// The bytes of a PNG file of the given pixels.
std::vector<unsigned char> PngOf(int w, int h, const std::vector<std::uint32_t>& pixels) {
    gdi::Surface s;
    s.Resize(w, h, 0);
    std::copy(pixels.begin(), pixels.end(), s.pixels.begin());
    // A name of its own: the cases of this file run as parallel processes.
    std::string path = testing::TempDir() + "companion_test_XXXXXX";
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    EXPECT_TRUE(gdi::WritePng(path.c_str(), s));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// A companion of the given PNG files.
std::shared_ptr<gdi::Companion> CompanionOf(
    const std::vector<const std::vector<unsigned char>*>& files) {
    std::vector<const unsigned char*> data;
    std::vector<std::size_t> sizes;
    for (const auto* f : files) {
        data.push_back(f->data());
        sizes.push_back(f->size());
    }
    return gdi::MakeCompanion(data.data(), sizes.data(), files.size());
}

// A device bitmap of 3 x 2 keyed at its top-left, and its companion at four
// times the size: a round shape of colours that change across it, the key
// around it, so output pixels at scales 2, 3 and 6 straddle the edge; in the
// top-right corner four pixels next to the key whose average is the key.
constexpr int W = 3, H = 2, MULTIPLE = 4;
constexpr int CW = W * MULTIPLE, CH = H * MULTIPLE;
const std::vector<std::uint32_t> kDevice = {KEY, 0x2050A0, KEY, 0x3060B0, 0x4070C0, KEY};
std::vector<std::uint32_t> CompanionPixels() {
    std::vector<std::uint32_t> p(CW * CH);
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) {
            const int dx = 2 * x + 1 - CW, dy = 2 * y + 1 - CH;
            p[y * CW + x] = dx * dx + dy * dy < 90
                                ? static_cast<std::uint32_t>((20 * x) << 16 | (250 - 30 * y) << 8 | 90)
                                : KEY;
        }
    p[10] = p[CW + 10] = 0xFF00FE;
    p[11] = p[CW + 11] = 0xFE00FF;
    return p;
}

// Copies the bitmap to (0, 0) of the canvas in its own size: keyed by its
// top-left pixel as the program's widgets do, or opaque.
void Draw(Canvas& c, HBITMAP bitmap, bool keyed) {
    HDC memory = CreateCompatibleDC(c.dc);
    HGDIOBJ old = SelectObject(memory, Obj(bitmap));
    if (keyed) {
        TransparentImage(c.dc, 0, 0, W, H, memory, 0, 0, W, H, GetPixel(memory, 0, 0));
    } else {
        BitBlt(c.dc, 0, 0, W, H, memory, 0, 0, SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
}

int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// At scale 1 the bitmap's own pixels; at the companion's multiple the
// companion's; at other scales the companion resampled, keyed copies
// holding the key exact: an output pixel that covers only key pixels is
// left, one that covers none is the companion's average there (within a
// level), one on the edge is left or lies within the colours it covers, and
// none is the key. Two bitmaps share one companion, and the keyed and
// opaque copies made in turn give the same pixels each time.
TEST(GdiCompanion, CopiesAtHigherScalesReadTheCompanionAndKeepTheKeyExact) {
    const std::vector<std::uint32_t> big = CompanionPixels();
    const std::vector<unsigned char> png = PngOf(CW, CH, big);
    auto companion = CompanionOf({&png});
    HBITMAP first = CreateBitmapFromPixels(W, H, kDevice.data());
    HBITMAP second = CreateBitmapFromPixels(W, H, kDevice.data());
    gdi::AttachCompanion(first, companion);
    gdi::AttachCompanion(second, companion);
    DeleteObject(Obj(first));  // the other keeps the companion

    for (int s : {1, 2, 3, 4, 6, 8}) {
        SCOPED_TRACE("scale " + std::to_string(s));
        Canvas keyed(W, H, s), opaque(W, H, s), again(W, H, s);
        Draw(keyed, second, true);
        Draw(opaque, second, false);
        Draw(again, second, true);
        EXPECT_EQ(again.surface.pixels, keyed.surface.pixels);
        std::vector<std::uint32_t> exact(static_cast<std::size_t>(W * s * H * s));
        gdi::ResampleExact(big.data(), CW, CH, exact.data(), W * s, H * s);
        for (int y = 0; y < H * s; ++y)
            for (int x = 0; x < W * s; ++x) {
                const std::uint32_t k = keyed.At(x, y), o = opaque.At(x, y);
                ASSERT_NE(k, KEY) << x << "," << y;
                if (s == 1) {
                    const std::uint32_t own = kDevice[y * W + x];
                    EXPECT_EQ(k, own == KEY ? BACKGROUND : own) << x << "," << y;
                    EXPECT_EQ(o, own) << x << "," << y;
                    continue;
                }
                const std::uint32_t e = exact[static_cast<std::size_t>(y * W * s + x)];
                for (int shift : {0, 8, 16})
                    EXPECT_LE(std::abs(Channel(o, shift) - Channel(e, shift)), 1)
                        << x << "," << y;
                // The companion's pixels this one covers.
                const int x0 = x * MULTIPLE / s, x1 = ((x + 1) * MULTIPLE + s - 1) / s;
                const int y0 = y * MULTIPLE / s, y1 = ((y + 1) * MULTIPLE + s - 1) / s;
                int keys = 0, others = 0;
                int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
                for (int cy = y0; cy < y1; ++cy)
                    for (int cx = x0; cx < x1; ++cx) {
                        const std::uint32_t p = big[cy * CW + cx];
                        if (p == KEY) {
                            ++keys;
                            continue;
                        }
                        ++others;
                        for (int c = 0; c < 3; ++c) {
                            lo[c] = std::min(lo[c], Channel(p, 8 * c));
                            hi[c] = std::max(hi[c], Channel(p, 8 * c));
                        }
                    }
                if (others == 0) {
                    EXPECT_EQ(k, BACKGROUND) << x << "," << y;
                    continue;
                }
                // Where pixels lie whole in the output ones, the key wins where it
                // covers more than half, the others where they do.
                if (keys == 0 || (MULTIPLE % s == 0 && others > keys)) {
                    EXPECT_NE(k, BACKGROUND) << x << "," << y;
                }
                if (MULTIPLE % s == 0 && keys > others) {
                    EXPECT_EQ(k, BACKGROUND) << x << "," << y;
                }
                if (k != BACKGROUND) {
                    for (int c = 0; c < 3; ++c) {
                        EXPECT_GE(Channel(k, 8 * c), lo[c]) << x << "," << y;
                        EXPECT_LE(Channel(k, 8 * c), hi[c]) << x << "," << y;
                    }
                }
                // Averaged down, a pixel without the key is the plain average.
                if (keys == 0 && s < MULTIPLE) {
                    for (int shift : {0, 8, 16})
                        EXPECT_LE(std::abs(Channel(k, shift) - Channel(e, shift)), 1)
                            << x << "," << y;
                }
                if (s == MULTIPLE) {
                    const std::uint32_t own = big[y * CW + x];
                    EXPECT_EQ(k, own == KEY ? BACKGROUND : own) << x << "," << y;
                    EXPECT_EQ(o, own) << x << "," << y;
                }
            }
    }
    DeleteObject(Obj(second));
}

// A companion that cannot be used leaves the copy as it was without one:
// the bitmap's pixels enlarged.
TEST(GdiCompanion, AnUnusableCompanionLeavesTheBitmapEnlarged) {
    const std::vector<unsigned char> notPng = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
    const std::vector<unsigned char> notMultiple = PngOf(5, 4, std::vector<std::uint32_t>(20, 7));
    const std::vector<unsigned char> sameSize = PngOf(W, H, std::vector<std::uint32_t>(W * H, 7));
    std::vector<unsigned char> cut = PngOf(CW, CH, CompanionPixels());
    cut.resize(cut.size() / 2);
    const std::vector<const std::vector<unsigned char>*> cases = {&notPng, &notMultiple, &sameSize,
                                                                  &cut};
    for (const std::vector<unsigned char>* bytes : cases) {
        HBITMAP bitmap = CreateBitmapFromPixels(W, H, kDevice.data());
        gdi::AttachCompanion(bitmap, CompanionOf({bytes}));
        for (bool keyed : {true, false}) {
            Canvas c(W, H, 3);
            Draw(c, bitmap, keyed);
            for (int y = 0; y < H * 3; ++y)
                for (int x = 0; x < W * 3; ++x) {
                    const std::uint32_t own = kDevice[(y / 3) * W + x / 3];
                    EXPECT_EQ(c.At(x, y), keyed && own == KEY ? BACKGROUND : own)
                        << bytes->size() << " " << x << "," << y;
                }
        }
        DeleteObject(Obj(bitmap));
    }
}

// Of several drawings a scale takes the smallest at least as large as it
// needs, else the largest; one that cannot be decoded gives way to the next.
// Each drawing here is of one colour, so the colour tells which was read.
TEST(GdiCompanion, AScaleReadsTheSmallestDrawingAtLeastItsSize) {
    auto plain = [](int multiple, std::uint32_t colour) {
        return PngOf(W * multiple, H * multiple,
                     std::vector<std::uint32_t>(static_cast<std::size_t>(W * H * multiple *
                                                                         multiple),
                                                colour));
    };
    const std::vector<unsigned char> four = plain(4, 0x444444), two = plain(2, 0x222222);
    std::vector<unsigned char> threeCut = plain(3, 0x333333);
    threeCut.resize(threeCut.size() - 20);
    HBITMAP bitmap = CreateBitmapFromPixels(W, H, kDevice.data());
    gdi::AttachCompanion(bitmap, CompanionOf({&four, &threeCut, &two}));
    const struct {
        int scale;
        std::uint32_t colour;
    } cases[] = {{2, 0x222222}, {3, 0x444444}, {4, 0x444444}, {6, 0x444444}, {2, 0x222222}};
    for (const auto& c : cases) {
        Canvas canvas(W, H, c.scale);
        Draw(canvas, bitmap, false);
        for (std::uint32_t p : canvas.surface.pixels)
            for (int shift : {0, 8, 16})
                ASSERT_LE(std::abs(Channel(p, shift) - Channel(c.colour, shift)), 1)
                    << "scale " << c.scale << " " << std::hex << p;
    }
    DeleteObject(Obj(bitmap));
}

}  // namespace
