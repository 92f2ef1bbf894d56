#include "data/reference_index.h"

#include <charconv>

#include "data/container_writer.h"

namespace {

constexpr int FIELDS = 6;

void AppendEscaped(std::string* out, std::string_view field, bool lineBreaks) {
    for (const char c : field) {
        if (c == '\\') {
            *out += "\\\\";
        } else if (c == '\n' && lineBreaks) {
            *out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            *out += ' ';
        } else {
            *out += c;
        }
    }
}

char KindLetter(ReferenceKind kind) {
    switch (kind) {
        case ReferenceKind::Sign:
            return 'S';
        case ReferenceKind::Marking:
            return 'M';
        case ReferenceKind::Fine:
            return 'F';
    }
    return '?';
}

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

// Undoes the escapes; false on a control character, a TAB, or an escape
// other than "\n" and "\\" (line breaks only where allowed).
bool Unescape(std::string_view field, bool lineBreaks, std::string* out) {
    out->clear();
    out->reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (i + 1 >= field.size()) return false;
        const char e = field[++i];
        if (e == '\\') {
            *out += '\\';
        } else if (e == 'n' && lineBreaks) {
            *out += '\n';
        } else {
            return false;
        }
    }
    return ValidUtf8(*out);
}

bool PictureNameFits(const std::string& name) {
    return name.empty() || (name.size() > 2 && name.compare(name.size() - 2, 2, ".j") == 0 &&
                            ContainerNameFits(name));
}

bool ParseRecord(std::string_view line, ReferenceItem* item) {
    std::string_view fields[FIELDS];
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (count == FIELDS) return false;
        fields[count++] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (count != FIELDS || fields[0].size() != 1) return false;
    switch (fields[0][0]) {
        case 'S':
            item->kind = ReferenceKind::Sign;
            break;
        case 'M':
            item->kind = ReferenceKind::Marking;
            break;
        case 'F':
            item->kind = ReferenceKind::Fine;
            break;
        default:
            return false;
    }
    for (int f = 1; f <= 4; ++f) {
        const std::size_t bound = f == 3 ? MAX_REFERENCE_TEXT_BYTES : MAX_REFERENCE_NAME_BYTES;
        if (fields[f].size() > bound) return false;
    }
    if (fields[5].size() > MAX_REFERENCE_TEXT_BYTES) return false;
    if (!Unescape(fields[1], false, &item->group) || !Unescape(fields[2], false, &item->number) ||
        !Unescape(fields[3], false, &item->title) || !Unescape(fields[4], false, &item->picture) ||
        !Unescape(fields[5], true, &item->text))
        return false;
    if (item->group.empty() || item->number.empty() || !PictureNameFits(item->picture))
        return false;
    return true;
}

}  // namespace

std::string ReferenceIndexText(const std::vector<ReferenceItem>& items) {
    std::string out = std::string(REFERENCE_MAGIC) + " " + std::to_string(REFERENCE_VERSION) +
                      "\nitems " + std::to_string(items.size()) + "\n";
    for (const ReferenceItem& item : items) {
        out += KindLetter(item.kind);
        for (const std::string* field : {&item.group, &item.number, &item.title, &item.picture}) {
            out += '\t';
            AppendEscaped(&out, *field, false);
        }
        out += '\t';
        AppendEscaped(&out, item.text, true);
        out += '\n';
    }
    return out;
}

bool ParseReferenceIndex(std::string_view bytes, ReferenceIndex* index) {
    index->items.clear();
    index->skippedLines = 0;
    if (bytes.size() > MAX_REFERENCE_INDEX_BYTES) return false;
    auto nextLine = [&bytes](std::string_view* line) {
        if (bytes.empty()) return false;
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) return false;  // every line ends with its LF
        *line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    const std::string header =
        std::string(REFERENCE_MAGIC) + " " + std::to_string(REFERENCE_VERSION);
    if (!nextLine(&line) || line != header) return false;
    if (!nextLine(&line) || line.substr(0, 6) != "items ") return false;
    const std::string_view digits = line.substr(6);
    std::size_t count = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
        digits.size() > 6 || count > MAX_REFERENCE_ITEMS)
        return false;
    std::vector<ReferenceItem> items;
    items.reserve(count);
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!nextLine(&line)) return false;  // cut short
        ReferenceItem item;
        if (ParseRecord(line, &item)) {
            items.push_back(std::move(item));
        } else {
            ++skipped;
        }
    }
    if (!bytes.empty()) return false;  // more than announced: not written by us
    index->items = std::move(items);
    index->skippedLines = skipped;
    return true;
}

std::string FineArticle(const std::string& number) {
    const std::size_t blank = number.find(' ');
    return number.substr(0, blank);
}
