// The rule points a hint cites, as the weak points page groups them: the
// forms the hints use, lists, word endings and what only looks like one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercise/study_modes.h"

namespace {

TEST(CitedPoints, TheFormsTheHintsUse) {
    struct Case {
        const char16_t* hint;
        std::vector<std::u16string> points;
    };
    const Case cases[] = {
        {u"Согласно п. 8.1 ПДД, перед поворотом подается сигнал.", {u"Пункт 8.1"}},
        {u"Пункт 1.2 ПДД.", {u"Пункт 1.2"}},
        {u"Как требует пунктом 10.1, ...", {u"Пункт 10.1"}},
        {u"п.9.10 и Пункт 9.10 — одно и то же.", {u"Пункт 9.10"}},
        {u"пп. 8.1, 8.2 и 8.3 ПДД", {u"Пункт 8.1", u"Пункт 8.2", u"Пункт 8.3"}},
        {u"Знак 3.13 и знаком 5.19.1 обозначено.", {u"Знак 3.13", u"Знак 5.19.1"}},
        {u"Разметка 1.14.1 или разметки 1.1.", {u"Разметка 1.14.1", u"Разметка 1.1"}},
        {u"Сначала знак 2.4, потом п. 13.9.", {u"Знак 2.4", u"Пункт 13.9"}},
        // Not a point: no dotted number, a word that only ends in "п.",
        // a year, nothing at all.
        {u"Знак главной дороги; п. 8 отменен.", {}},
        {u"Cм. тип. 8.1.", {}},
        {u"Правила 2009.10 года.", {}},
        {u"", {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(CitedPoints(cases[i].hint), cases[i].points);
    }
    EXPECT_TRUE(CitedPoints(nullptr).empty());
}

}  // namespace
