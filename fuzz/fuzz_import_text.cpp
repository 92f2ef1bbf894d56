// The importer's text conversion: any UTF-8 (or not) gives a field the
// question file can carry, and an answer field comes back from the
// program's trimming as the text that was meant.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "import_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view utf8(reinterpret_cast<const char*>(data), size);
    TextReport report;
    const std::string field = ToQuestionFileText(utf8, &report, "fuzz");
    for (const char c : field) {
        fuzz::Check(c != '|' && c != '\n' && c != '\r', "no separator or line break in a field");
    }
    bool losesStops = false;
    const std::string answer = AnswerField(field, &losesStops);
    for (const char c : answer)
        fuzz::Check(c != '|' && c != '\n', "no separator in an answer field");
    const std::string shown = TrimmedAnswer(answer);
    if (!losesStops) fuzz::Check(shown == field || field.empty(), "an answer comes back as it was");
    (void)Cp1251ToUtf8(field);
    return 0;
}
