// Citations of the reference in question texts and hints, in the forms the
// question sets write them, and the entries they name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/reference_citations.h"

namespace {

// The citations as "S 3.13", "M 1.1", "F 12.9", "F 12.12/3".
std::vector<std::string> Found(const std::u16string& text) {
    std::vector<std::string> out;
    for (const Citation& c : FindCitations(text)) {
        const char* kind = c.kind == ReferenceKind::Sign      ? "S "
                           : c.kind == ReferenceKind::Marking ? "M "
                                                              : "F ";
        out.push_back(kind + c.number + (c.part.empty() ? "" : "/" + c.part));
    }
    return out;
}

using List = std::vector<std::string>;

TEST(ReferenceCitations, TheFormsQuestionsCiteIn) {
    const struct {
        std::u16string text;
        List found;
    } cases[] = {
        {u"Знак 3.13 запрещает движение.", {"S 3.13"}},
        {u"дорога, обозначенная знаком 2.1, главная", {"S 2.1"}},
        {u"Зона действия знаков 3.16, 3.20, 3.26–3.30", {"S 3.16", "S 3.20", "S 3.26", "S 3.30"}},
        {u"знаки 5.19.1 и 5.19.2", {"S 5.19.1", "S 5.19.2"}},
        {u"знак 4.1.1 или 4.1.3", {"S 4.1.1", "S 4.1.3"}},
        {u"Табличка 8.5.4 уточняет время", {"S 8.5.4"}},
        {u"(знак\u00A05.25)", {"S 5.25"}},
        {u"Разметка 1.13 и разметкой 1.14.1", {"M 1.13", "M 1.14.1"}},
        {u"сплошной линией разметки 1.1", {"M 1.1"}},
        {u"Линию 1.1 пересекать нельзя", {"M 1.1"}},
        {u"по ст. 12.9 и статье 12.5", {"F 12.9", "F 12.5"}},
        {u"ч. 1 ст. 12.8", {"F 12.8/1"}},
        {u"ч. 1 и 3 ст. 12.12", {"F 12.12/1", "F 12.12/3"}},
        {u"части 3.1 статьи 12.5", {"F 12.5/3.1"}},
        {u"знак 3.13, знак 3.13 и ещё раз знак 3.13", {"S 3.13"}},  // each once
        // Not citations: rules' paragraphs, numbers without a point, other words.
        {u"Пункт 1.5 и п. 10.2 Правил", {}},
        {u"знак 3 и знак аварийной остановки", {}},
        {u"знаменитый 3.13, перезнак 3.13", {}},
        {u"ч. 2 без статьи, ст 12.9 без точки", {}},
        {u"знак 3.", {}},
        {u"", {}},
    };
    int row = 0;
    for (const auto& c : cases) EXPECT_EQ(Found(c.text), c.found) << "case " << row++;
}

TEST(ReferenceCitations, CitationsNameTheirEntries) {
    const std::vector<ReferenceItem> items = {
        {ReferenceKind::Sign, "g", "3.13", "", "", ""},         // 0
        {ReferenceKind::Sign, "g", "5.19.1", "", "", ""},       // 1
        {ReferenceKind::Sign, "g", "5.19.2", "", "", ""},       // 2
        {ReferenceKind::Marking, "g", "1.1", "", "", ""},       // 3
        {ReferenceKind::Sign, "g", "1.1", "", "", ""},          // 4: a sign of the same number
        {ReferenceKind::Fine, "g", "12.9 ч. 2", "", "", ""},    // 5
        {ReferenceKind::Fine, "g", "12.9 ч. 4", "", "", ""},    // 6
        {ReferenceKind::Fine, "g", "12.18", "", "", ""},        // 7
        {ReferenceKind::Fine, "g", "264.1 УК РФ", "", "", ""},  // 8
        {ReferenceKind::Sign, "g", "3.130", "", "", ""},        // 9: not a continuation of 3.13
    };
    const struct {
        std::vector<Citation> cited;
        std::vector<std::size_t> items;
    } cases[] = {
        {{{ReferenceKind::Sign, "3.13", ""}}, {0}},
        {{{ReferenceKind::Sign, "5.19", ""}}, {1, 2}},
        {{{ReferenceKind::Sign, "5.19.2", ""}, {ReferenceKind::Sign, "5.19", ""}}, {2, 1}},
        {{{ReferenceKind::Marking, "1.1", ""}}, {3}},
        {{{ReferenceKind::Fine, "12.9", ""}}, {5, 6}},
        {{{ReferenceKind::Fine, "12.9", "4"}}, {6}},
        {{{ReferenceKind::Fine, "12.9", "7"}}, {5, 6}},  // no such part: the article
        {{{ReferenceKind::Fine, "12.18", ""}}, {7}},
        {{{ReferenceKind::Fine, "264.1", ""}}, {8}},
        {{{ReferenceKind::Sign, "9.9", ""}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CitedItems(items, c.cited), c.items) << c.cited[0].number;
}

}  // namespace
