// Code page conversion, decimal conversion and formatted printing.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/system.h"
#include "platform/sys/text.h"

using namespace hh;

namespace {

std::u16string FromCp1251(const std::string& bytes) {
    std::u16string out(bytes.size(), u'\0');
    const int n = MultiByteToWideChar(CP_1251, 0, bytes.data(), static_cast<int>(bytes.size()),
                                      out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

// Every byte of the table against the C library's own converter, used as an
// independent reference.
TEST(Cp1251, EveryByteMatchesTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue;  // no character; the reference refuses it
        char in[1] = {static_cast<char>(b)};
        char out[4] = {};
        char* inp = in;
        char* outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
        const char16_t expected = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                        (static_cast<unsigned char>(out[1]) << 8));
        EXPECT_EQ(FromCp1251(std::string(1, static_cast<char>(b)))[0], expected) << b;
    }
    iconv_close(cd);
    EXPECT_EQ(FromCp1251("\x98")[0], u'\u0098');
}

// The conversion takes texts in steps of several bytes: every byte at every
// place of texts of every length up to a few steps (short, one step, steps
// with a tail that overlaps) converts as it does alone.
TEST(Cp1251, EveryByteConvertsAloneAsInsideTextsOfAnyLength) {
    std::u16string alone(256, u'\0');
    for (int b = 0; b < 256; ++b) alone[b] = FromCp1251(std::string(1, static_cast<char>(b)))[0];
    for (int length = 1; length <= 72; ++length) {
        for (int at = 0; at < length; ++at) {
            for (int b = 0; b < 256; ++b) {
                // The other bytes: a mix of ASCII, letters and the table's part.
                std::string text;
                for (int k = 0; k < length; ++k) text.push_back(static_cast<char>(0x41 + k * 37));
                text[at] = static_cast<char>(b);
                const std::u16string wide = FromCp1251(text);
                ASSERT_EQ(wide.size(), static_cast<std::size_t>(length));
                for (int k = 0; k < length; ++k) {
                    const auto byte = static_cast<unsigned char>(text[k]);
                    ASSERT_EQ(wide[k], alone[byte]) << "length " << length << " place " << k;
                }
            }
        }
    }
}

TEST(Cp1251, RoundTripOfEveryByteAndUnmappableBecomesQuestionMark) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::u16string wide = FromCp1251(all);
    ASSERT_EQ(wide.size(), 256u);
    std::string back(256, '\0');
    ASSERT_EQ(WideCharToMultiByte(CP_1251, 0, wide.data(), 256, back.data(), 256), 256);
    EXPECT_EQ(back, all);
    char one = 0;
    EXPECT_EQ(WideCharToMultiByte(CP_1251, 0, u"\u4e2d", 1, &one, 1), 1);
    EXPECT_EQ(one, '?');
}

// Long texts are converted many bytes at a time; each must still give what
// its bytes give one by one, whatever the mix and wherever a run starts.
TEST(Cp1251, LongTextsMatchTheirBytesConvertedOneByOne) {
    const std::string cases[] = {
        std::string(40, 'a'),                              // ASCII only
        std::string(40, '\xC0') + std::string(9, '\xFF'),  // letters only
        "\xC2\xEE\xE4\xE8\xF2\xE5\xEB\xFC \xEE\xE1\xFF\xE7\xE0\xED, 12 \xEA\xEC/\xF7.",
        std::string(20, '\xE5') + "\xB8" + std::string(20, '\xE5'),  // ё among letters
        std::string(15, 'x') + "\x80\xBF\xA8\x97" + std::string(30, '\xCF'),
    };
    for (const std::string& text : cases) {
        for (std::size_t skip = 0; skip < 3; ++skip) {
            const std::string part = text.substr(skip);
            std::u16string expected;
            for (char c : part) expected += FromCp1251(std::string(1, c));
            EXPECT_EQ(FromCp1251(part), expected) << part.size();
        }
    }
}

TEST(Conversion, LengthMinusOneCountsTheZeroAndSmallBufferFails) {
    EXPECT_EQ(MultiByteToWideChar(CP_1251, 0, "\xC0\xC1", -1, nullptr, 0), 3);
    WCHAR out[3];
    EXPECT_EQ(MultiByteToWideChar(CP_1251, 0, "\xC0\xC1", -1, out, 3), 3);
    EXPECT_EQ(std::u16string(out), u"АБ");
    EXPECT_EQ(MultiByteToWideChar(CP_1251, 0, "\xC0\xC1", -1, out, 2), 0);
    EXPECT_EQ(MultiByteToWideChar(437, 0, "a", 1, out, 3), 0);
}

TEST(Conversion, Utf8BothWaysWithSurrogatesAndMalformedInput) {
    const std::u16string text = u"Вирескален \U0001F600 ё";
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n);
    EXPECT_EQ(utf8, "Вирескален \xF0\x9F\x98\x80 ё");
    std::u16string back(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0)),
        u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, back.data(), static_cast<int>(back.size()));
    EXPECT_EQ(back, text);

    const std::string bad = "a\xC3(\xE2\x82";  // cut sequence, then one at the end
    std::u16string decoded(8, u'\0');
    const int m = MultiByteToWideChar(CP_UTF8, 0, bad.data(), static_cast<int>(bad.size()),
                                      decoded.data(), 8);
    decoded.resize(static_cast<std::size_t>(m));
    EXPECT_EQ(decoded, u"a\uFFFD(\uFFFD");
    char out[8] = {};
    const char16_t lone[] = {0xD800, u'x'};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 2, out, 8), 4);
    EXPECT_EQ(std::string(out, 4), "\xEF\xBF\xBDx");
}

TEST(Conversion, Utf8OfAgreesWithTheCodePageConversion) {
    // Every encoded length (1 to 4 bytes), its boundaries, and unpaired
    // surrogates at the start, middle and end.
    const std::u16string cases[] = {
        u"",
        u"/tmp/vk/tmp.jpg",
        u"\x7F\x80\u07FF\u0800\uFFFF",
        u"Вирескален/статистика.txt",
        u"a\U0001F600b\U0010FFFF",
        std::u16string{0xDC00, u'a'},
        std::u16string{u'a', 0xD800, 0xD800, 0xDC00},
        std::u16string{u'a', 0xDBFF},
    };
    for (const std::u16string& text : cases) {
        const int n = static_cast<int>(text.size());
        std::string expected(
            static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), n, nullptr, 0)),
            '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.data(), n, expected.data(),
                            static_cast<int>(expected.size()));
        EXPECT_EQ(sys::Utf8Of(text), expected) << expected;
    }
}

TEST(WideToInt, ReadsAsTheDecimalConversionDoes) {
    struct Case {
        const char16_t* text;
        int value;
    } cases[] = {
        {u"42", 42},
        {u"  17;x", 17},
        {u"-5\r\n", -5},
        {u"+8", 8},
        {u"", 0},
        {u"abc", 0},
        {u"\t 9", 9},
        {u"12abc", 12},
        {u"- 3", 0},
        {u"2147483647", 2147483647},
        {u"99999999999", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToInt(c.text), c.value) << std::string(c.text, c.text + WideLength(c.text));
    EXPECT_EQ(WideToInt(nullptr), 0);
}

TEST(FormatW, DirectivesWidthsAndTruncation) {
    WCHAR buffer[64];
    EXPECT_EQ(FormatW(buffer, 64, u"%scontainer.bin", u"/opt/app/"), 22);
    EXPECT_EQ(std::u16string(buffer), u"/opt/app/container.bin");
    FormatW(buffer, 64, u"%02d:%02d:%02d", 5, 0, 59);
    EXPECT_EQ(std::u16string(buffer), u"05:00:59");
    FormatW(buffer, 64, u"%d|%u|%5d|%-4d|%03d|100%%", -12, 4000000000u, 42, 7, -4);
    EXPECT_EQ(std::u16string(buffer), u"-12|4000000000|   42|7   |-04|100%");
    FormatW(buffer, 64, u"%s.j", u"");
    EXPECT_EQ(std::u16string(buffer), u".j");
    FormatW(buffer, 64, u"a%qb");
    EXPECT_EQ(std::u16string(buffer), u"a%qb");
    EXPECT_EQ(FormatW(buffer, 5, u"%s", u"abcdefgh"), 4);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    EXPECT_EQ(WideLength(u"abc"), 3u);
}
