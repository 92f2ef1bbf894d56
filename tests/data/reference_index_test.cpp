// The reference index: what the writer makes reads back field for field,
// and the reader's answers to indexes that are damaged, cut short, foreign
// or past its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/reference_index.h"

namespace {

std::vector<ReferenceItem> SampleItems() {
    return {
        {ReferenceKind::Sign, "Запрещающие знаки", "3.24", "Ограничение максимальной скорости",
         "ref-sign-3.24.j", "Запрещает ехать быстрее.\nДействует до перекрёстка; путь C:\\x"},
        {ReferenceKind::Marking, "Горизонтальная разметка", "1.1", "", "", ""},
        {ReferenceKind::Fine, "Глава 12 КоАП", "12.9 ч. 2", "Превышение скорости на 20–40 км/ч", "",
         "штраф"},
    };
}

const std::string kHeader = "vireskalen-reference 1\n";

TEST(ReferenceIndex, WhatIsWrittenReadsBackFieldForField) {
    const std::vector<ReferenceItem> items = SampleItems();
    const std::string text = ReferenceIndexText(items);
    EXPECT_EQ(text.rfind(kHeader + "items 3\nS\tЗапрещающие знаки\t3.24\t", 0), 0u) << text;
    EXPECT_NE(text.find("быстрее.\\nДействует"), std::string::npos) << "line breaks escaped";
    ReferenceIndex index;
    ASSERT_TRUE(ParseReferenceIndex(text, &index));
    EXPECT_EQ(index.items, items);
    EXPECT_EQ(index.skippedLines, 0u);

    // Control characters and TABs in a field cannot break the records.
    std::vector<ReferenceItem> odd = {
        {ReferenceKind::Sign, "A\tB", "1\n2", "t\x01", "", "x\ty\rz"}};
    ASSERT_TRUE(ParseReferenceIndex(ReferenceIndexText(odd), &index));
    ASSERT_EQ(index.items.size(), 1u);
    EXPECT_EQ(index.items[0].group, "A B");
    EXPECT_EQ(index.items[0].number, "1 2");
    EXPECT_EQ(index.items[0].text, "x y z");

    ASSERT_TRUE(ParseReferenceIndex(ReferenceIndexText({}), &index));
    EXPECT_TRUE(index.items.empty());
}

TEST(ReferenceIndex, DamagedOrForeignIndexesAreRefusedWhole) {
    const std::string good = ReferenceIndexText(SampleItems());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another version", "vireskalen-reference 2\nitems 0\n"},
        {"no count line", kHeader},
        {"count not a number", kHeader + "items x\n"},
        {"negative count", kHeader + "items -1\n"},
        {"count beyond the bound", kHeader + "items 20001\n"},
        {"count that overflows", kHeader + "items 99999999999999999999\n"},
        {"more records announced than held",
         kHeader + "items 4\n" + good.substr(kHeader.size() + 8)},
        {"cut short inside a record", good.substr(0, good.size() - 5)},
        {"last line without its LF", good.substr(0, good.size() - 1)},
        {"more records than announced", good + "S\tg\t1\t\t\t\n"},
        {"larger than the bound",
         kHeader + "items 0\n" + std::string(MAX_REFERENCE_INDEX_BYTES, 'x')},
    };
    for (const auto& c : cases) {
        ReferenceIndex index;
        index.items.push_back({});
        EXPECT_FALSE(ParseReferenceIndex(c.bytes, &index)) << c.what;
        EXPECT_TRUE(index.items.empty()) << c.what;
    }
}

TEST(ReferenceIndex, UnusableRecordsAreSkippedAndCounted) {
    const std::string good = "S\tЗнаки\t1.1\tПереезд\t\tОписание";
    const std::string records[] = {
        "X\tЗнаки\t1.1\t\t\t",              // unknown kind
        "SS\tЗнаки\t1.1\t\t\t",             // kind of two letters
        "S\tЗнаки\t1.1\t\t",                // five fields
        "S\tЗнаки\t1.1\t\t\t\t",            // seven fields
        "S\t\t1.1\t\t\t",                   // no group
        "S\tЗнаки\t\t\t\t",                 // no number
        "S\tЗнаки\t1.1\t\tpicture.jpg\t",   // a picture not "NAME.j"
        "S\tЗнаки\t1.1\t\tbad;name.j\t",    // a name the directory cannot hold
        "S\tЗнаки\t1.1\t\t\t\\x",           // an unknown escape
        "S\tЗнаки\t1.1\t\t\tend\\",         // an escape cut off
        "S\tЗнаки\t1.1\tline\\nbreak\t\t",  // a line break outside the text
        "S\tЗнаки\t1.1\t\t\tcontrol\x01",   // a control character
        "S\tЗнаки\t1.1\t\t\t\xD0",          // UTF-8 cut off
        "S\tЗнаки\t1.1\t\t\t\xC0\xAF",      // overlong UTF-8
        "S\tЗнаки\t1.1\t\t\t\xED\xA0\x80",  // a surrogate
        "S\t" + std::string(MAX_REFERENCE_NAME_BYTES + 1, 'g') + "\t1\t\t\t",  // group too long
        "S\tg\t1\t\t\t" + std::string(MAX_REFERENCE_TEXT_BYTES + 1, 't'),      // text too long
    };
    for (const std::string& record : records) {
        const std::string text = kHeader + "items 3\n" + good + "\n" + record + "\n" + good + "\n";
        ReferenceIndex index;
        ASSERT_TRUE(ParseReferenceIndex(text, &index)) << record;
        EXPECT_EQ(index.items.size(), 2u) << record;
        EXPECT_EQ(index.skippedLines, 1u) << record;
    }
}

TEST(ReferenceIndex, TheArticleOfAFine) {
    const struct {
        const char* number;
        const char* article;
    } cases[] = {{"12.9 ч. 2", "12.9"}, {"12.18", "12.18"}, {"264.1 УК РФ", "264.1"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(FineArticle(c.number), c.article) << c.number;
}

}  // namespace
