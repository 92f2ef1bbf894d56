#include "import_text.h"

#include <bitset>
#include <string>

#include "platform/system.h"

namespace {

// The UTF-16 characters that code page 1251 can hold: exactly those the
// platform's conversion gives for one of its 256 bytes, so whatever the
// importer writes comes back the same in the program.
const std::bitset<65536>& Representable() {
    static const std::bitset<65536> set = [] {
        std::bitset<65536> s;
        for (int b = 0; b < 256; ++b) {
            char byte = char(b);
            hh::WCHAR wide = 0;
            if (hh::MultiByteToWideChar(hh::CP_1251, 0, &byte, 1, &wide, 1) == 1) s.set(wide);
        }
        return s;
    }();
    return set;
}

// Nearest equivalents (UTF-8) of characters code page 1251 lacks. An empty
// replacement drops the character (invisible marks, stress accents).
const char* Equivalent(char32_t c) {
    switch (c) {
        // Spaces of other widths, the narrow no-break space.
        case 0x1680:
        case 0x2000:
        case 0x2001:
        case 0x2002:
        case 0x2003:
        case 0x2004:
        case 0x2005:
        case 0x2006:
        case 0x2007:
        case 0x2008:
        case 0x2009:
        case 0x200A:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return " ";
        // Invisible characters.
        case 0x200B:
        case 0x200C:
        case 0x200D:
        case 0x200E:
        case 0x200F:
        case 0x2060:
        case 0xFEFF:
            return "";
        // Dashes, hyphens and minus signs.
        case 0x2010:
        case 0x2011:
        case 0x2043:
        case 0x2212:
        case 0xFE63:
        case 0xFF0D:
            return "-";
        case 0x2012:
            return "\u2013";
        case 0x2015:
        case 0x2E3A:
            return "\u2014";
        // Quotation marks and primes.
        case 0x201B:
        case 0x2032:
        case 0x00B4:
        case 0x02B9:
        case 0x02BC:
        case 0x02C8:
        case 0x0060:
            return "'";
        case 0x201F:
        case 0x2033:
        case 0x02BA:
        case 0x3003:
        case 0xFF02:
            return "\"";
        case 0x2035:
            return "'";
        // Latin letters with marks.
        case 0x00C0:
        case 0x00C1:
        case 0x00C2:
        case 0x00C3:
        case 0x00C4:
        case 0x00C5:
            return "A";
        case 0x00C7:
            return "C";
        case 0x00C8:
        case 0x00C9:
        case 0x00CA:
        case 0x00CB:
            return "E";
        case 0x00CC:
        case 0x00CD:
        case 0x00CE:
        case 0x00CF:
            return "I";
        case 0x00D1:
            return "N";
        case 0x00D2:
        case 0x00D3:
        case 0x00D4:
        case 0x00D5:
        case 0x00D6:
        case 0x00D8:
            return "O";
        case 0x00D9:
        case 0x00DA:
        case 0x00DB:
        case 0x00DC:
            return "U";
        case 0x00DD:
            return "Y";
        case 0x00DF:
            return "ss";
        case 0x00E0:
        case 0x00E1:
        case 0x00E2:
        case 0x00E3:
        case 0x00E4:
        case 0x00E5:
            return "a";
        case 0x00E7:
            return "c";
        case 0x00E8:
        case 0x00E9:
        case 0x00EA:
        case 0x00EB:
            return "e";
        case 0x00EC:
        case 0x00ED:
        case 0x00EE:
        case 0x00EF:
            return "i";
        case 0x00F1:
            return "n";
        case 0x00F2:
        case 0x00F3:
        case 0x00F4:
        case 0x00F5:
        case 0x00F6:
        case 0x00F8:
            return "o";
        case 0x00F9:
        case 0x00FA:
        case 0x00FB:
        case 0x00FC:
            return "u";
        case 0x00FD:
        case 0x00FF:
            return "y";
        // Cyrillic letters with a grave accent.
        case 0x0400:
            return "\u0415";
        case 0x040D:
            return "\u0418";
        case 0x0450:
            return "\u0435";
        case 0x045D:
            return "\u0438";
        // Signs.
        case 0x00D7:
            return "x";
        case 0x00F7:
            return ":";
        case 0x00B2:
            return "2";
        case 0x00B3:
            return "3";
        case 0x00B9:
            return "1";
        case 0x00BC:
            return "1/4";
        case 0x00BD:
            return "1/2";
        case 0x00BE:
            return "3/4";
        case 0x2264:
            return "<=";
        case 0x2265:
            return ">=";
        case 0x2260:
            return "!=";
        case 0x2248:
            return "~";
        case 0x2192:
            return "->";
        case 0x2190:
            return "<-";
        case 0x2022:
            return "\u2022";
        case 0x2024:
            return ".";
        case 0x2027:
        case 0x22C5:
        case 0x2219:
            return "\u00B7";
        case 0x2044:
        case 0x2215:
            return "/";
        case 0x2116:
            return "\u2116";
        default:
            break;
    }
    if (c >= 0x0300 && c <= 0x036F) return "";  // combining marks (stress accents)
    return nullptr;
}

std::u16string ToUtf16(std::string_view utf8) {
    if (utf8.empty()) return {};
    int n = hh::MultiByteToWideChar(hh::CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::u16string wide(std::size_t(n), u'\0');
    hh::MultiByteToWideChar(hh::CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

void Note(TextReport* report, char32_t c, const std::string& replacement,
          const std::string& place) {
    TextReport::Change& change = report->changes[c];
    if (change.count == 0) {
        change.replacement = replacement;
        change.firstPlace = place;
    }
    ++change.count;
}

}  // namespace

std::string ToQuestionFileText(std::string_view utf8, TextReport* report,
                               const std::string& place) {
    const std::u16string wide = ToUtf16(utf8);
    const auto& representable = Representable();
    std::u16string clean;
    clean.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char16_t c = wide[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < wide.size() && wide[i + 1] == u'\n') ++i;
            clean.push_back(u' ');
            ++report->lineBreaks;
            continue;
        }
        if (c == u'|') {
            clean.push_back(u'/');
            ++report->bars;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            clean.push_back(u' ');
            ++report->replaced;
            Note(report, c, " ", place);
            continue;
        }
        // A letter followed by a combining mark that code page 1251 has
        // as one letter: й, Й, ё, Ё.
        if (i + 1 < wide.size()) {
            char16_t mark = wide[i + 1];
            char16_t composed = 0;
            if (mark == 0x0306 && c == u'\u0438') composed = u'\u0439';
            if (mark == 0x0306 && c == u'\u0418') composed = u'\u0419';
            if (mark == 0x0308 && c == u'\u0435') composed = u'\u0451';
            if (mark == 0x0308 && c == u'\u0415') composed = u'\u0401';
            if (composed) {
                clean.push_back(composed);
                ++i;
                continue;
            }
        }
        if (representable.test(c) && !(c >= 0xD800 && c <= 0xDFFF)) {
            clean.push_back(c);
            continue;
        }
        char32_t code = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        const char* equivalent = Equivalent(code);
        std::u16string replacement = equivalent ? ToUtf16(equivalent) : std::u16string();
        bool usable = equivalent != nullptr;
        for (char16_t r : replacement) usable = usable && representable.test(r);
        if (usable) {
            clean += replacement;
            ++report->replaced;
            Note(report, code, equivalent, place);
        } else {
            clean.push_back(u'?');
            ++report->unknown;
            Note(report, code, "?", place);
        }
    }
    if (clean.empty()) return {};
    int n = hh::WideCharToMultiByte(hh::CP_1251, 0, clean.data(), int(clean.size()), nullptr, 0);
    std::string out(std::size_t(n), '\0');
    hh::WideCharToMultiByte(hh::CP_1251, 0, clean.data(), int(clean.size()), out.data(), n);
    return out;
}

std::string Cp1251ToUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int length = int(text.size());
    std::u16string wide(
        std::size_t(hh::MultiByteToWideChar(hh::CP_1251, 0, text.data(), length, nullptr, 0)),
        u'\0');
    hh::MultiByteToWideChar(hh::CP_1251, 0, text.data(), length, wide.data(), int(wide.size()));
    std::string out(std::size_t(hh::WideCharToMultiByte(hh::CP_UTF8, 0, wide.data(),
                                                        int(wide.size()), nullptr, 0)),
                    '\0');
    hh::WideCharToMultiByte(hh::CP_UTF8, 0, wide.data(), int(wide.size()), out.data(),
                            int(out.size()));
    return out;
}

std::string TrimmedAnswer(std::string field) {
    // Trailing control characters and full stops go, never the first byte;
    // then one leading blank is skipped.
    std::size_t n = field.size();
    while (n > 1) {
        unsigned char b = (unsigned char)field[n - 1];
        if (b < 0x20 || b == '.') {
            --n;
        } else {
            break;
        }
    }
    field.resize(n);
    if (!field.empty() && field[0] == ' ') field.erase(0, 1);
    return field;
}

std::string AnswerField(const std::string& text, bool* losesStops) {
    // The program skips one leading blank, so a text that starts with a
    // blank gets one more in front of it.
    std::string field = !text.empty() && text[0] == ' ' ? " " + text : text;
    *losesStops = TrimmedAnswer(field) != text;
    return field;
}
