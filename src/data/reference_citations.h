// What a question's text or hint cites of the reference: road signs and
// plates ("знак 3.13", "знаков 3.16, 3.20", "табличка 8.5.4"), road
// markings ("разметка 1.1", "линию 1.1", "линии разметки 1.5") and
// articles of the code of administrative offences ("ст. 12.9",
// "статьи 12.5", "ч. 1 и 3 ст. 12.12"), and finding the cited entries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/reference_index.h"

struct Citation {
    ReferenceKind kind = ReferenceKind::Sign;
    std::string number;  // "3.13"; for a fine the article, "12.9"
    std::string part;    // a fine's part ("2", "3.1"); empty: the whole article

    bool operator==(const Citation&) const = default;
};

// The citations in text, in the order they stand, each once.
std::vector<Citation> FindCitations(std::u16string_view text);

// The entries of items that the citations name, in the citations' order,
// each once: a sign or marking by its number, or else every entry whose
// number continues it ("5.19" names 5.19.1 and 5.19.2); a fine's article
// and part, or every part of the article when no part is cited or the part
// has no entry.
std::vector<std::size_t> CitedItems(const std::vector<ReferenceItem>& items,
                                    const std::vector<Citation>& citations);
