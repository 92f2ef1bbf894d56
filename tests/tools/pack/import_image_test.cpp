// Picture conversion: format detection from the content, scaling by area in
// linear light, baseline JPEG output no wider than asked, never scaled up.
#include <gtest/gtest.h>

#include <cmath>

#include "import_image.h"
#include "import_test_pictures.h"

namespace {

using testpic::Bytes;

RgbImage Decoded(const Bytes& jpeg) {
    RgbImage image;
    std::string error;
    EXPECT_TRUE(DecodePicture(jpeg.data(), jpeg.size(), &image, &error)) << error;
    return image;
}

TEST(ImportImage, DetectsTheFormatFromTheContent) {
    EXPECT_EQ(DetectPictureFormat(testpic::Jpeg(8, 8).data(), 100), PictureFormat::Jpeg);
    Bytes png = testpic::Png(8, 8), webp = testpic::Webp(8, 8);
    EXPECT_EQ(DetectPictureFormat(png.data(), png.size()), PictureFormat::Png);
    EXPECT_EQ(DetectPictureFormat(webp.data(), webp.size()), PictureFormat::Webp);
    const std::uint8_t text[] = "<html>not a picture</html>";
    EXPECT_EQ(DetectPictureFormat(text, sizeof text), PictureFormat::Unknown);
    EXPECT_EQ(DetectPictureFormat(png.data(), 4), PictureFormat::Unknown);  // too short to tell
    EXPECT_EQ(DetectPictureFormat(nullptr, 0), PictureFormat::Unknown);
}

TEST(ImportImage, EveryFormatBecomesABaselineJpegOfTheDeviceWidth) {
    struct Case {
        const char* what;
        Bytes bytes;
        PictureFormat format;
    };
    const Case cases[] = {
        {"jpeg", testpic::Jpeg(600, 225), PictureFormat::Jpeg},
        {"progressive jpeg", testpic::Jpeg(600, 225, true), PictureFormat::Jpeg},
        {"png", testpic::Png(600, 225), PictureFormat::Png},
        {"webp", testpic::Webp(600, 225), PictureFormat::Webp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertedPicture p = ConvertPicture(c.bytes.data(), c.bytes.size(), 240);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.source, c.format);
        EXPECT_TRUE(p.scaled);
        EXPECT_TRUE(p.reencoded);
        EXPECT_EQ(p.sourceWidth, 600);
        EXPECT_EQ(p.sourceHeight, 225);
        testpic::Frame frame;
        ASSERT_TRUE(testpic::FirstFrame(p.jpeg, &frame));
        EXPECT_EQ(frame.marker, 0xC0);
        EXPECT_EQ(frame.width, 240);
        EXPECT_EQ(frame.height, 90);
        RgbImage back = Decoded(p.jpeg);
        EXPECT_EQ(back.width, 240);
        // The pattern has no red at its left edge and full red at its right edge.
        EXPECT_LT(back.pixels[0], 30);
        EXPECT_GT(back.pixels[3 * 239], 225);
    }
}

TEST(ImportImage, NarrowPicturesAreNeverScaledUp) {
    Bytes png = testpic::Png(100, 40);
    ConvertedPicture p = ConvertPicture(png.data(), png.size(), 240);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.scaled);
    EXPECT_TRUE(p.reencoded);
    testpic::Frame frame;
    ASSERT_TRUE(testpic::FirstFrame(p.jpeg, &frame));
    EXPECT_EQ(frame.marker, 0xC0);
    EXPECT_EQ(frame.width, 100);
    EXPECT_EQ(frame.height, 40);

    Bytes exact = testpic::Png(240, 100);  // exactly the width: not rescaled
    p = ConvertPicture(exact.data(), exact.size(), 240);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.scaled);
    EXPECT_TRUE(p.reencoded);
    ASSERT_TRUE(testpic::FirstFrame(p.jpeg, &frame));
    EXPECT_EQ(frame.width, 240);
    EXPECT_EQ(frame.height, 100);

    Bytes baseline = testpic::Jpeg(240, 100);  // already fit: kept byte for byte
    p = ConvertPicture(baseline.data(), baseline.size(), 240);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.reencoded);
    EXPECT_EQ(p.jpeg, baseline);

    Bytes progressive = testpic::Jpeg(200, 100, true);  // fits, but must become baseline
    p = ConvertPicture(progressive.data(), progressive.size(), 240);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.reencoded);
    EXPECT_FALSE(p.scaled);
    ASSERT_TRUE(testpic::FirstFrame(p.jpeg, &frame));
    EXPECT_EQ(frame.marker, 0xC0);
    EXPECT_EQ(frame.width, 200);
}

TEST(ImportImage, HonoursOtherWidths) {
    Bytes webp = testpic::Webp(601, 301);
    for (int width : {120, 240, 320}) {
        ConvertedPicture p = ConvertPicture(webp.data(), webp.size(), width);
        ASSERT_TRUE(p.ok) << p.error;
        testpic::Frame frame;
        ASSERT_TRUE(testpic::FirstFrame(p.jpeg, &frame));
        EXPECT_EQ(frame.width, width);
        EXPECT_EQ(frame.height, int(std::lround(301.0 * width / 601)));
    }
}

// The scaled height is rounded to the nearest pixel, halves up, and is at
// least one.
TEST(ImportImage, ScaledHeightIsRounded) {
    const struct {
        int width, height, expected;
    } cases[] = {
        {480, 3, 2},   // 1.5
        {480, 5, 3},   // 2.5
        {720, 4, 1},   // 1.33
        {600, 7, 3},   // 2.8
        {2400, 1, 1},  // 0.1
    };
    for (const auto& c : cases) {
        const Bytes png = testpic::Png(c.width, c.height);
        ConvertedPicture p = ConvertPicture(png.data(), png.size(), 240);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_TRUE(p.scaled);
        testpic::Frame frame;
        ASSERT_TRUE(testpic::FirstFrame(p.jpeg, &frame));
        EXPECT_EQ(frame.width, 240);
        EXPECT_EQ(frame.height, c.expected) << c.width << " x " << c.height;
    }
}

TEST(ImportImage, AveragesInLinearLight) {
    // Alternate black and white columns: half the light, which is sRGB 188,
    // not the 128 of averaging the coded values.
    RgbImage stripes;
    stripes.width = 480;
    stripes.height = 4;
    stripes.pixels.resize(480 * 4 * 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 480; ++x)
            for (int c = 0; c < 3; ++c) stripes.pixels[(y * 480 + x) * 3 + c] = x % 2 ? 255 : 0;
    RgbImage half = ScaleArea(stripes, 240, 2);
    ASSERT_EQ(half.pixels.size(), 240u * 2 * 3);
    for (std::uint8_t v : half.pixels) EXPECT_NEAR(v, 188, 1);

    // A fractional factor keeps a flat colour exactly and covers every
    // source pixel with its share of area.
    RgbImage flat;
    flat.width = 600;
    flat.height = 225;
    flat.pixels.assign(600 * 225 * 3, 77);
    RgbImage small = ScaleArea(flat, 240, 90);
    for (std::uint8_t v : small.pixels) ASSERT_EQ(v, 77);

    // One white column among black ones at 2.5 : 1 ends up in one output
    // pixel, carrying 1/2.5 of the light, and nowhere else.
    RgbImage line;
    line.width = 5;
    line.height = 1;
    line.pixels.assign(15, 0);
    for (int c = 0; c < 3; ++c) line.pixels[3 * 1 + c] = 255;
    RgbImage two = ScaleArea(line, 2, 1);
    EXPECT_NEAR(two.pixels[0], 170, 1);  // linear 0.4 -> sRGB 170
    EXPECT_EQ(two.pixels[3], 0);
}

TEST(ImportImage, TransparentPixelsLieOnWhite) {
    Bytes rgba(16 * 8 * 4, 0);  // fully transparent black
    Bytes png = testpic::Png(16, 8, rgba);
    ConvertedPicture p = ConvertPicture(png.data(), png.size(), 240);
    ASSERT_TRUE(p.ok) << p.error;
    RgbImage back = Decoded(p.jpeg);
    for (std::uint8_t v : back.pixels) EXPECT_GE(v, 250);
}

TEST(ImportImage, RefusesWhatItCannotDecode) {
    Bytes jpeg = testpic::Jpeg(600, 225);
    const Bytes cases[] = {
        {},
        Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'},
        Bytes(jpeg.begin(), jpeg.begin() + 20),  // header cut short
        Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
        Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '},
    };
    for (const Bytes& bytes : cases) {
        ConvertedPicture p = ConvertPicture(bytes.data(), bytes.size(), 240);
        EXPECT_FALSE(p.ok);
        EXPECT_FALSE(p.error.empty());
        EXPECT_TRUE(p.jpeg.empty());
    }
}

TEST(ImportImage, ReadsTheFrameHeaderWithinBounds) {
    Bytes jpeg = testpic::Jpeg(33, 17);
    JpegFrame frame;
    ASSERT_TRUE(ReadJpegFrame(jpeg.data(), jpeg.size(), &frame));
    EXPECT_EQ(frame.marker, 0xC0);
    EXPECT_EQ(frame.width, 33);
    EXPECT_EQ(frame.height, 17);
    EXPECT_EQ(frame.components, 3);
    for (std::size_t cut = 0; cut < 200 && cut < jpeg.size(); ++cut) {
        Bytes head(jpeg.begin(), jpeg.begin() + long(cut));
        JpegFrame f;
        ReadJpegFrame(head.data(), head.size(),
                      &f);  // must not read past the end (sanitizer build)
    }
}

}  // namespace

// Pictures the program's imaging module would refuse are refused here too:
// a JPEG the decoder only warns about, and one cut short.
TEST(ImportImage, RefusesDamagedJpegsThatTheDecoderOnlyWarnsAbout) {
    const Bytes small = testpic::Jpeg(200, 100, false, 5);  // would be kept as it is
    const Bytes wide = testpic::Jpeg(600, 225, false, 6);   // would be encoded anew
    // Half of the data, then the end marker: the decoder warns of a premature end.
    Bytes extraneous(small.begin(), small.begin() + long(small.size() / 2));
    extraneous.insert(extraneous.end(), {0xFF, 0xD9});
    Bytes padded = small;  // zero padding after the end marker is harmless
    padded.insert(padded.end(), 16, 0);
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        const char* error;
    } cases[] = {
        {"data cut short, end marker kept", extraneous, false, "the JPEG is damaged"},
        {"small cut in half", Bytes(small.begin(), small.begin() + long(small.size() / 2)), false,
         "does not end with an end-of-image marker"},
        {"wide cut in half", Bytes(wide.begin(), wide.begin() + long(wide.size() / 2)), false,
         "does not end with an end-of-image marker"},
        {"wide without its end marker", Bytes(wide.begin(), wide.end() - 2), false,
         "does not end with an end-of-image marker"},
        {"padded after the end marker", padded, true, ""},
        {"whole", small, true, ""},
    };
    for (const Case& c : cases) {
        const ConvertedPicture p = ConvertPicture(c.bytes.data(), c.bytes.size(), 240);
        EXPECT_EQ(p.ok, c.ok) << c.what << ": " << p.error;
        EXPECT_EQ(p.damaged, !c.ok) << c.what;
        if (!c.ok) {
            EXPECT_NE(p.error.find(c.error), std::string::npos) << c.what << ": " << p.error;
        } else {
            EXPECT_EQ(p.jpeg.back(), 0xD9) << c.what;
        }
    }
}

namespace {

// Pictures the program would refuse (a side over 4096, more than 16
// million pixels) are made to fit, keeping their shape, or refused when
// nothing of them would be left.
TEST(ImportImage, PicturesAreMadeToFitTheProgramsLimits) {
    struct Case {
        const char* what;
        Bytes bytes;
        int maxWidth;
        bool ok;
        int width, height;
    } cases[] = {
        {"a tall baseline JPEG that fits the width", testpic::Jpeg(240, 6000), 240, true, 163,
         4096},
        {"a tall PNG", testpic::Png(100, 5000), 240, true, 81, 4096},
        {"wide and tall at the largest width", testpic::Png(4096, 4000), 4096, true, 4047,
         3952},
        {"a line too long to keep", testpic::Png(1, 9000), 240, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConvertedPicture p = ConvertPicture(c.bytes.data(), c.bytes.size(), c.maxWidth);
        ASSERT_EQ(p.ok, c.ok) << p.error;
        if (!c.ok) {
            EXPECT_NE(p.error.find("too long to fit the program's limits"), std::string::npos);
            continue;
        }
        EXPECT_TRUE(p.limited);
        EXPECT_TRUE(p.reencoded);
        testpic::Frame frame;
        ASSERT_TRUE(testpic::FirstFrame(p.jpeg, &frame));
        EXPECT_EQ(frame.marker, 0xC0);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_LE(frame.height, 4096);
        EXPECT_LE(static_cast<long long>(frame.width) * frame.height, 16000000);
    }
}

}  // namespace
