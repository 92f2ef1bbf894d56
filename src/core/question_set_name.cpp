// The question set's name entry.
#include "core/question_set_name.h"

#include <cstdio>
#include <vector>

#include "core/paths.h"
#include "data/container.h"
#include "platform/system.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0: no
// overlong form, no surrogate (U+D800..U+DFFF), nothing above U+10FFFF.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char c = at(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + n > text.size() || at(1) < low || at(1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((at(k) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

std::string CleanQuestionSetName(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = SequenceLength(utf8, i);
        if (n == 0) {
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if ((n == 1 && (c < 0x20 || c == 0x7F)) || c1) {
            out += ' ';
        } else {
            if (out.size() + n > QUESTION_SET_NAME_MAX_BYTES) break;
            out.append(utf8, i, n);
        }
        i += n;
    }
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    out.erase(out.find_last_not_of(' ') + 1);
    out.erase(0, first);
    return out;
}

std::string ReadQuestionSetName(DataContainer& container) {
    std::u16string entryName;
    for (const char* c = QUESTION_SET_NAME_ENTRY; *c != 0; ++c)
        entryName += static_cast<char16_t>(*c);
    ContainerEntry* entry = FindEntry(container, entryName.c_str());
    // A name entry far beyond the limit is not one the tools wrote.
    if (entry == nullptr || entry->size <= 0 || entry->size > 4096) return {};
    const std::u16string path = TempFilePath(u"name.txt");
    if (path.empty()) return {};
    // Through the container's open stream, as every entry of the run.
    if (!entry->stream && container.mainStream) entry->stream = container.mainStream.get();
    ExtractEntry(*entry, path.c_str());
    if (entry->stream == container.mainStream.get()) entry->stream = nullptr;
    std::string text;
    if (std::FILE* in = hh::OpenFileW(path.c_str(), "rb")) {
        std::vector<char> bytes(static_cast<std::size_t>(entry->size));
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        if (got == bytes.size()) text.assign(bytes.begin(), bytes.end());
    }
    hh::DeleteFileW(path.c_str());
    return CleanQuestionSetName(text);
}

std::string HostWindowTitle(const std::string& setName) {
    return setName.empty() ? std::string("Вирескален") : "Вирескален — " + setName;
}
