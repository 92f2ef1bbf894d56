// DrawTextW's line layout: paragraphs at line feeds, word wrapping at
// blanks, and a word longer than the whole line broken inside it.

#include "platform/gdi/font.h"
#include "platform/sys/text.h"
#include "platform/system.h"

namespace hh::gdi {
namespace {

bool IsBlank(char32_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<char32_t> Decode(const WCHAR* text, int length) {
    std::vector<char32_t> out;
    if (!text) return out;
    const std::size_t n = length < 0 ? WideLength(text) : static_cast<std::size_t>(length);
    out.reserve(n);
    for (std::size_t i = 0; i < n;) out.push_back(sys::NextCodePoint(text, n, &i));
    return out;
}

// chars has no carriage returns; on a single line the line feeds were
// removed.
std::vector<Line> LayOut(FontFace* face, const std::vector<char32_t>& chars, bool wrap,
                         int maxWidth) {
    const std::size_t n = chars.size();
    // prefix[i]: width of chars[0, i).
    std::vector<int> prefix(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] + (chars[i] == u'\n' ? 0 : face->Advance(chars[i]));
    }
    auto width = [&prefix](std::size_t a, std::size_t b) { return prefix[b] - prefix[a]; };
    std::vector<Line> lines;
    std::size_t paragraph = 0;
    for (;;) {
        std::size_t pe = paragraph;
        while (pe < n && chars[pe] != u'\n') ++pe;
        if (!wrap) {
            lines.push_back({paragraph, pe, width(paragraph, pe)});
        } else {
            std::size_t s = paragraph;
            bool first = true;
            for (;;) {
                std::size_t pos = s;
                std::size_t lineEnd = s;
                bool hasWord = false;
                bool broken = false;
                for (;;) {
                    std::size_t b = pos;
                    while (b < pe && IsBlank(chars[b])) ++b;
                    if (b == pe) break;
                    std::size_t we = b;
                    while (we < pe && !IsBlank(chars[we])) ++we;
                    if (width(s, we) <= maxWidth) {
                        lineEnd = we;
                        pos = we;
                        hasWord = true;
                        continue;
                    }
                    if (!hasWord) {
                        // The word alone is wider than the line: break it
                        // after as many characters as fit (at least one).
                        std::size_t k = b + 1;
                        while (k < we && width(s, k + 1) <= maxWidth) ++k;
                        lineEnd = k;
                        hasWord = true;
                        broken = true;
                    }
                    break;
                }
                if (!hasWord) {
                    // Only blanks left: an empty paragraph still is one line.
                    if (first) lines.push_back({s, s, 0});
                    break;
                }
                lines.push_back({s, lineEnd, width(s, lineEnd)});
                first = false;
                s = lineEnd;
                if (!broken) {
                    while (s < pe && IsBlank(chars[s])) ++s;
                }
                if (s >= pe) break;
            }
        }
        if (pe >= n) break;
        paragraph = pe + 1;
        if (paragraph >= n) break;  // a final line feed ends the last line
    }
    if (lines.empty()) lines.push_back({0, 0, 0});
    return lines;
}

}  // namespace hh::gdi
