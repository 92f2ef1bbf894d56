// The question set's name cleaner and the set file reader on any bytes. A
// cleaned name is well-formed UTF-8 (no overlong form, surrogate or code
// above U+10FFFF), without control characters, blanks at its ends or more
// than the allowed bytes, and cleaning it again changes nothing. A set file
// the reader accepts is exactly what the writer makes of what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/question_set_name.h"
#include "exercise/learner_files.h"
#include "fuzz_support.h"

namespace {

// Decodes one code point at i; false for anything malformed.
bool NextCodePoint(const std::string& s, std::size_t& i, std::uint32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                                 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = CleanQuestionSetName(bytes);
    fuzz::Check(name.size() <= QUESTION_SET_NAME_MAX_BYTES, "within the limit");
    fuzz::Check(name.empty() || (name.front() != ' ' && name.back() != ' '), "no blanks at ends");
    for (std::size_t i = 0; i < name.size();) {
        std::uint32_t cp = 0;
        fuzz::Check(NextCodePoint(name, i, cp), "well-formed UTF-8");
        fuzz::Check(cp >= 0x20 && cp != 0x7F && (cp < 0x80 || cp >= 0xA0), "no control character");
    }
    fuzz::Check(CleanQuestionSetName(name) == name, "cleaning twice changes nothing");

    QuestionSetId id;
    if (ParseQuestionSetFile(bytes, &id)) {
        fuzz::Check(EncodeQuestionSetFile(id) == bytes, "the file is what the writer makes");
    }
    return 0;
}
