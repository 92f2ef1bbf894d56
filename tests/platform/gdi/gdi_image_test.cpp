// SHLoadImageFile and the imaging module: JPEG files made here with
// libjpeg, good and spoilt in every way a picture file can be.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/internal.h"
#include "platform/window.h"
#include "support/jpeg.h"
#include "support/temp_dir.h"

namespace {

using namespace hh;

HGDIOBJ Obj(HBITMAP b) { return reinterpret_cast<HGDIOBJ>(b); }

// JPEG of a w x h picture: left half red, right half blue.
std::vector<std::uint8_t> EncodeJpeg(int w, int h, int quality = 90) {
    return vktest::EncodeJpeg(
        w, h,
        [w](int x, int, std::uint8_t* rgb) {
            const bool left = x < w / 2;
            rgb[0] = left ? 255 : 0;
            rgb[1] = 0;
            rgb[2] = left ? 0 : 255;
        },
        quality);
}

// Offset of the frame header's height field (SOF0: FF C0, length, precision).
std::size_t FrameSizeOffset(const std::vector<std::uint8_t>& jpeg) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i + 5;
    }
    return 0;
}

class ImageFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("VK_MODULE_DIR", VK_TEST_MODULE_DIR, 1); }
    void SetUp() override {
        dir = vktest::MakeTempDir("gdi-image").string();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    std::u16string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return std::u16string(path.begin(), path.end());
    }

    std::string dir;
};

TEST_F(ImageFiles, AGoodJpegBecomesABitmap) {
    const std::u16string path = Write("tmp.jpg", EncodeJpeg(64, 24));
    HBITMAP bitmap = SHLoadImageFile(path.c_str());
    ASSERT_NE(bitmap, nullptr) << "imaging.so not found? VK_MODULE_DIR="
                               << std::getenv("VK_MODULE_DIR");
    BitmapInfo info{};
    ASSERT_GT(GetObjectW(Obj(bitmap), sizeof info, &info), 0);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 24);
    const gdi::Surface* s = gdi::BitmapSurface(bitmap);
    const std::uint32_t red = s->pixels[12 * 64 + 8];
    const std::uint32_t blue = s->pixels[12 * 64 + 56];
    EXPECT_GT((red >> 16) & 0xFF, 230u);
    EXPECT_LT(red & 0xFF, 30u);
    EXPECT_GT(blue & 0xFF, 230u);
    EXPECT_LT((blue >> 16) & 0xFF, 30u);
    // It draws like any bitmap.
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, Obj(bitmap));
    EXPECT_GT(GetRValue(GetPixel(memory, 8, 12)), 230);
    // Copied, whole or scaled (and keyed), it leaves no stray fourth byte.
    HBITMAP target = CreateCompatibleBitmap(nullptr, 64, 24);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ previousTarget = SelectObject(to, Obj(target));
    for (int way = 0; way < 2; ++way) {
        if (way == 0) BitBlt(to, 0, 0, 64, 24, memory, 0, 0, SRCCOPY);
        if (way == 1) TransparentImage(to, 0, 0, 64, 24, memory, 0, 0, 32, 12, RGB(1, 2, 3));
        for (std::uint32_t p : gdi::BitmapSurface(target)->pixels)
            ASSERT_EQ(p >> 24, 0u) << "no stray alpha byte, way " << way;
    }
    SelectObject(to, previousTarget);
    DeleteDC(to);
    DeleteObject(Obj(target));
    SelectObject(memory, previous);
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(Obj(bitmap)));
}

TEST_F(ImageFiles, BadFilesGiveNoBitmap) {
    const std::vector<std::uint8_t> good = EncodeJpeg(64, 48);
    const std::size_t sizeAt = FrameSizeOffset(good);
    ASSERT_GT(sizeAt, 0u);

    std::vector<std::uint8_t> huge = good;  // claims 60000 x 60000
    huge[sizeAt] = 60000 >> 8;
    huge[sizeAt + 1] = 60000 & 0xFF;
    huge[sizeAt + 2] = 60000 >> 8;
    huge[sizeAt + 3] = 60000 & 0xFF;
    std::vector<std::uint8_t> wide = good;  // 5000 x 48: one side too long
    wide[sizeAt + 2] = 5000 >> 8;
    wide[sizeAt + 3] = 5000 & 0xFF;
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + sizeAt + 8);
    std::vector<std::uint8_t> corrupt = good;  // markers of nonsense in the scan data
    for (std::size_t i = good.size() / 2; i + 1 < good.size() - 2; i += 16) {
        corrupt[i] = 0xFF;
        corrupt[i + 1] = 0xD0 + (i / 16) % 8;
    }
    std::vector<std::uint8_t> noFrame = good;  // the frame header destroyed
    noFrame[sizeAt - 4] = 0x00;
    const std::string text = "This is not a picture at all, just some text.\n";
    const std::vector<std::uint8_t> notJpeg(text.begin(), text.end());
    std::vector<std::uint8_t> bmp(64, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';

    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"60000 x 60000", huge},
        {"5000 wide", wide},
        {"cut in half", truncated},
        {"header only", headerOnly},
        {"corrupt scan data", corrupt},
        {"no frame header", noFrame},
        {"text", notJpeg},
        {"bmp", bmp},
        {"only the start marker", {0xFF, 0xD8}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::u16string path = Write("case" + std::to_string(n++) + ".jpg", c.bytes);
        HBITMAP bitmap = SHLoadImageFile(path.c_str());
        EXPECT_EQ(bitmap, nullptr) << c.what;
        if (bitmap) DeleteObject(Obj(bitmap));
    }
    const std::u16string missing = std::u16string(dir.begin(), dir.end()) + u"/missing.jpg";
    EXPECT_EQ(SHLoadImageFile(missing.c_str()), nullptr);
    EXPECT_EQ(SHLoadImageFile(std::u16string(dir.begin(), dir.end()).c_str()), nullptr)
        << "a directory";
    EXPECT_EQ(SHLoadImageFile(u""), nullptr);
    EXPECT_EQ(SHLoadImageFile(nullptr), nullptr);
}

TEST_F(ImageFiles, TheModuleEntryPointsAreFoundByName) {
    using Decode = int (*)(const char*, std::uint32_t**, int*, int*);
    auto decode = reinterpret_cast<Decode>(gdi::LoadImagingEntry("ImagingDecodeJpegFile"));
    ASSERT_NE(decode, nullptr);
    auto release =
        reinterpret_cast<void (*)(std::uint32_t*)>(gdi::LoadImagingEntry("ImagingFreePixels"));
    ASSERT_NE(release, nullptr);
    EXPECT_NE(gdi::LoadImagingEntry("ImagingDecodeJpegFileInto"), nullptr);
    EXPECT_EQ(gdi::LoadImagingEntry("NoSuchEntry"), nullptr);
    std::uint32_t* pixels = reinterpret_cast<std::uint32_t*>(this);
    int w = -1, h = -1;
    EXPECT_EQ(decode((dir + "/missing.jpg").c_str(), &pixels, &w, &h), 0);
    EXPECT_EQ(pixels, nullptr) << "a failure leaves nothing to free";
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    Write("good.jpg", EncodeJpeg(10, 4));
    ASSERT_EQ(decode((dir + "/good.jpg").c_str(), &pixels, &w, &h), 1);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0] >> 24, 0u);
    release(pixels);
}

TEST_F(ImageFiles, DecodingIntoTheCallersBufferCanBeRefused) {
    using Allocate = std::uint32_t* (*)(void*, int, int);
    using DecodeInto = int (*)(const char*, Allocate, void*);
    auto decode = reinterpret_cast<DecodeInto>(gdi::LoadImagingEntry("ImagingDecodeJpegFileInto"));
    ASSERT_NE(decode, nullptr);
    const std::u16string wide = Write("small.jpg", EncodeJpeg(8, 8));
    const std::string path(wide.begin(), wide.end());
    int asked = 0;
    auto refuse = [](void* context, int, int) -> std::uint32_t* {
        ++*static_cast<int*>(context);
        return nullptr;
    };
    EXPECT_EQ(decode(path.c_str(), refuse, &asked), 0);
    EXPECT_EQ(asked, 1);
    asked = 0;
    EXPECT_EQ(decode((dir + "/none.jpg").c_str(), refuse, &asked), 0);
    EXPECT_EQ(asked, 0) << "no buffer is asked for a file that cannot be read";
}

// Decoded into the caller's buffer wherever it lies: rows that start on 32
// bytes (which the module decodes through rows of its own) and rows that do
// not give the same pixels, over more rows than the module decodes at once.
TEST_F(ImageFiles, TheBuffersPlaceDoesNotChangeThePixels) {
    using Allocate = std::uint32_t* (*)(void*, int, int);
    using DecodeInto = int (*)(const unsigned char*, unsigned long, Allocate, void*);
    auto decode =
        reinterpret_cast<DecodeInto>(gdi::LoadImagingEntry("ImagingDecodeJpegMemoryInto"));
    ASSERT_NE(decode, nullptr);
    struct Place {
        std::vector<std::uint32_t> storage;
        std::size_t offset = 0;  // pixels past the first 64-byte boundary
        std::uint32_t* pixels = nullptr;
        std::size_t count = 0;
    };
    auto allocate = [](void* context, int w, int h) -> std::uint32_t* {
        auto* place = static_cast<Place*>(context);
        place->count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        place->storage.assign(place->count + 32, 0);
        const auto at = reinterpret_cast<std::uintptr_t>(place->storage.data());
        place->pixels = place->storage.data() + (64 - at % 64) % 64 / 4 + place->offset;
        return place->pixels;
    };
    for (const int width : {64, 61}) {  // rows of 256 bytes, and of 244
        SCOPED_TRACE(width);
        const std::vector<std::uint8_t> jpeg = vktest::EncodeJpeg(
            width, 37,
            [](int x, int y, std::uint8_t* rgb) {
                rgb[0] = static_cast<std::uint8_t>(x * 4);
                rgb[1] = static_cast<std::uint8_t>(y * 7);
                rgb[2] = static_cast<std::uint8_t>((x ^ y) * 3);
            },
            85);
        std::vector<std::uint32_t> first;
        for (const std::size_t offset : {0u, 1u, 4u, 8u, 12u}) {
            SCOPED_TRACE(offset);
            Place place;
            place.offset = offset;
            ASSERT_EQ(
                decode(jpeg.data(), static_cast<unsigned long>(jpeg.size()), allocate, &place), 1);
            const std::vector<std::uint32_t> got(place.pixels, place.pixels + place.count);
            if (first.empty()) first = got;
            EXPECT_EQ(got, first);
        }
        EXPECT_NE(first.front() & 0xFFFFFF, first.back() & 0xFFFFFF);  // a picture, not a fill
    }
}

TEST_F(ImageFiles, TheLargestAcceptedPictureDecodes) {
    const std::u16string path = Write("big.jpg", EncodeJpeg(4096, 16, 50));
    HBITMAP bitmap = SHLoadImageFile(path.c_str());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(gdi::BitmapSurface(bitmap)->width, 4096);
    DeleteObject(Obj(bitmap));
}

}  // namespace

// The bytes handed over with SHImageFileWritten stand for the file only while
// the file is as it was written: each row says what is done after the
// program wrote a 64 x 24 picture and handed its bytes over, and what a load
// must then give (the width of the picture it decodes, 0 for none).
TEST_F(ImageFiles, HandedOverBytesServeOnlyWhileTheFileIsUnchanged) {
    enum class After { Nothing, FileReplaced, Forgotten, FileRemoved, OtherPath };
    const struct {
        After after;
        bool throughDescriptor;  // the identity taken from the written descriptor
        int width;
    } cases[] = {
        {After::Nothing, false, 64},       // the same bytes
        {After::Nothing, true, 64},
        {After::FileReplaced, false, 40},  // the new file's picture, not the old bytes
        {After::FileReplaced, true, 40},
        {After::Forgotten, false, 64},     // read from the file
        {After::FileRemoved, false, 0},    // nothing to show
        {After::FileRemoved, true, 0},
        {After::OtherPath, false, 64},     // kept bytes belong to another file
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = EncodeJpeg(64, 24);
        const std::u16string path = Write("tmp.jpg", bytes);
        const int file = c.throughDescriptor ? open((dir + "/tmp.jpg").c_str(), O_RDONLY) : -1;
        if (c.throughDescriptor) {
            ASSERT_GE(file, 0);
        }
        SHImageFileWritten(path.c_str(), bytes.data(), bytes.size(), file);
        switch (c.after) {
            case After::Nothing:
                break;
            case After::FileReplaced:
                Write("tmp.jpg", EncodeJpeg(40, 24, 50));
                break;
            case After::Forgotten:
                SHImageFileWritten(path.c_str(), nullptr, 0);
                break;
            case After::FileRemoved:
                std::filesystem::remove(dir + "/tmp.jpg");
                break;
            case After::OtherPath: {
                const std::vector<std::uint8_t> other = EncodeJpeg(40, 24);
                const std::u16string otherPath = Write("other.jpg", other);
                SHImageFileWritten(otherPath.c_str(), other.data(), other.size());
                break;
            }
        }
        HBITMAP bitmap = SHLoadImageFile(path.c_str());
        BitmapInfo info{};
        if (bitmap) GetObjectW(Obj(bitmap), sizeof info, &info);
        EXPECT_EQ(bitmap ? info.width : 0, c.width)
            << static_cast<int>(c.after) << " " << c.throughDescriptor;
        if (bitmap) DeleteObject(Obj(bitmap));
        if (file >= 0) close(file);
    }
    SHImageFileWritten(nullptr, nullptr, 0);
}

// Handed over, the bytes give exactly the pixels the file gives.
TEST_F(ImageFiles, HandedOverBytesDecodeLikeTheFile) {
    const std::vector<std::uint8_t> bytes = EncodeJpeg(64, 24);
    const std::u16string path = Write("tmp.jpg", bytes);
    HBITMAP fromFile = SHLoadImageFile(path.c_str());
    SHImageFileWritten(path.c_str(), bytes.data(), bytes.size());
    HBITMAP fromMemory = SHLoadImageFile(path.c_str());
    SHImageFileWritten(nullptr, nullptr, 0);
    ASSERT_NE(fromFile, nullptr);
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(gdi::BitmapSurface(fromFile)->pixels, gdi::BitmapSurface(fromMemory)->pixels);
    DeleteObject(Obj(fromFile));
    DeleteObject(Obj(fromMemory));
}
