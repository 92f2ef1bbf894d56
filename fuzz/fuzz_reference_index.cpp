// The reference index reader: any bytes are either refused whole or give
// records within the reader's bounds, and what it gives is written back and
// read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/reference_index.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReferenceIndex index;
    if (!ParseReferenceIndex(bytes, &index)) {
        fuzz::Check(index.items.empty(), "a refused index gives no records");
        return 0;
    }
    fuzz::Check(index.items.size() + index.skippedLines <= MAX_REFERENCE_ITEMS,
                "no more records than the bound");
    for (const ReferenceItem& item : index.items) {
        fuzz::Check(!item.group.empty() && !item.number.empty(), "a record has a group and number");
        fuzz::Check(item.group.size() <= MAX_REFERENCE_NAME_BYTES &&
                        item.number.size() <= MAX_REFERENCE_NAME_BYTES &&
                        item.picture.size() <= MAX_REFERENCE_NAME_BYTES &&
                        item.title.size() <= MAX_REFERENCE_TEXT_BYTES &&
                        item.text.size() <= MAX_REFERENCE_TEXT_BYTES,
                    "fields within their bounds");
        for (const std::string* field : {&item.group, &item.number, &item.title, &item.picture})
            for (const char c : *field)
                fuzz::Check(static_cast<unsigned char>(c) >= 0x20, "no control character");
        (void)FineArticle(item.number);
    }
    ReferenceIndex again;
    fuzz::Check(ParseReferenceIndex(ReferenceIndexText(index.items), &again),
                "what was read writes back readable");
    fuzz::Check(again.items == index.items && again.skippedLines == 0, "and reads back the same");
    return 0;
}
