// The text conversions shared by the program's readers and writers.
#include "data/utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8, RoundTripsAndMalformedInput) {
    struct Case {
        std::string utf8;
        std::u16string wide;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xD0\x91\xD0\xB8\xD0\xBB\xD0\xB5\xD1\x82 7", u"Билет 7"},
        {"\xF0\x9F\x9A\x97", u"\U0001F697"},  // outside the basic plane: a surrogate pair
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // a zero byte is text too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideOf(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(Utf8Of(c.wide), c.utf8) << c.utf8;
    }
    EXPECT_EQ(WideOf("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8Of(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
}

TEST(Utf8, QuestionFileCodePage) {
    // "Ёж" and "я" in Windows-1251.
    EXPECT_EQ(WideOf("\xA8\xE6 \xFF", hh::CP_1251), u"Ёж я");
    EXPECT_EQ(Utf8Of(WideOf("\xC1", hh::CP_1251)), "\xD0\x91");
}
