#include "data/reference_citations.h"

#include <algorithm>

namespace {

char16_t Lower(char16_t c) {
    if (c >= u'А' && c <= u'Я') return static_cast<char16_t>(c + 0x20);
    if (c == u'Ё') return u'ё';
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    return c;
}

bool Letter(char16_t c) {
    return (c >= u'а' && c <= u'я') || (c >= u'А' && c <= u'Я') || c == u'ё' || c == u'Ё' ||
           (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool Blank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\u00A0';
}

bool StartsWith(std::u16string_view word, std::u16string_view prefix) {
    return word.size() >= prefix.size() && word.substr(0, prefix.size()) == prefix;
}

class Scanner {
public:
    explicit Scanner(std::u16string_view text) : text_(text) {}

    std::vector<Citation> Run() {
        while (at_ < text_.size()) {
            if (!Letter(text_[at_]) ||
                (at_ > 0 && (Letter(text_[at_ - 1]) || Digit(text_[at_ - 1])))) {
                ++at_;
                continue;
            }
            const std::size_t start = at_;
            std::u16string word = Word();
            if (!Keyword(word)) at_ = start + 1;
        }
        return std::move(found_);
    }

private:
    std::u16string Word() {
        std::u16string word;
        while (at_ < text_.size() && Letter(text_[at_])) word += Lower(text_[at_++]);
        return word;
    }
    void SkipBlanks() {
        while (at_ < text_.size() && Blank(text_[at_])) ++at_;
    }
    bool Peek(char16_t c) const { return at_ < text_.size() && text_[at_] == c; }

    // A number with at least minDots points ("3.13", "5.19.1"); empty if none.
    std::string Number(int minDots) {
        const std::size_t start = at_;
        std::string out;
        int dots = 0;
        for (;;) {
            std::size_t digits = 0;
            while (at_ < text_.size() && Digit(text_[at_]) && digits < 6) {
                out += static_cast<char>(text_[at_++]);
                ++digits;
            }
            if (digits == 0 || (at_ < text_.size() && Digit(text_[at_]))) break;
            if (at_ + 1 < text_.size() && text_[at_] == u'.' && Digit(text_[at_ + 1]) && dots < 3) {
                out += '.';
                ++at_;
                ++dots;
                continue;
            }
            if (dots >= minDots) return out;
            break;
        }
        at_ = start;
        return {};
    }

    // After a list's number: a separator (",", "и", "или", "либо", a dash)
    // and the next number, or nothing.
    bool Separator() {
        const std::size_t start = at_;
        SkipBlanks();
        if (Peek(u',') || Peek(u'–') || Peek(u'—') || Peek(u'-')) {
            ++at_;
        } else if (at_ < text_.size() && Letter(text_[at_])) {
            const std::u16string word = Word();
            if (word != u"и" && word != u"или" && word != u"либо") {
                at_ = start;
                return false;
            }
        } else {
            at_ = start;
            return false;
        }
        SkipBlanks();
        if (at_ < text_.size() && Digit(text_[at_])) return true;
        at_ = start;
        return false;
    }

    void Add(ReferenceKind kind, std::string number, std::string part = {}) {
        Citation c{kind, std::move(number), std::move(part)};
        if (std::find(found_.begin(), found_.end(), c) == found_.end())
            found_.push_back(std::move(c));
    }

    // A list of sign or marking numbers after the word.
    bool NumberList(ReferenceKind kind) {
        SkipBlanks();
        if (Peek(u'(')) ++at_;
        std::string number = Number(1);
        if (number.empty()) return false;
        Add(kind, number);
        for (;;) {
            const std::size_t before = at_;
            if (!Separator()) break;
            number = Number(1);
            if (number.empty()) {
                at_ = before;
                break;
            }
            Add(kind, number);
        }
        return true;
    }

    // "ст." or a form of "статья" at the cursor, and the article after it.
    bool Article(std::string* article) {
        const std::size_t start = at_;
        SkipBlanks();
        if (at_ >= text_.size() || !Letter(text_[at_])) {
            at_ = start;
            return false;
        }
        const std::u16string word = Word();
        if (word == u"ст" && Peek(u'.')) {
            ++at_;
        } else if (!StartsWith(word, u"стать")) {
            at_ = start;
            return false;
        }
        SkipBlanks();
        *article = Number(1);
        if (article->empty()) {
            at_ = start;
            return false;
        }
        return true;
    }

    bool Keyword(const std::u16string& word) {
        if (StartsWith(word, u"знак") || StartsWith(word, u"табличк"))
            return NumberList(ReferenceKind::Sign);
        if (StartsWith(word, u"разметк")) return NumberList(ReferenceKind::Marking);
        if (StartsWith(word, u"лини")) {
            const std::size_t after = at_;
            SkipBlanks();
            if (at_ < text_.size() && Letter(text_[at_]) && !StartsWith(Word(), u"разметк"))
                at_ = after;
            return NumberList(ReferenceKind::Marking);
        }
        if ((word == u"ст" && Peek(u'.')) || StartsWith(word, u"стать")) {
            at_ -= word.size();
            std::string article;
            if (!Article(&article)) return false;
            Add(ReferenceKind::Fine, article);
            return true;
        }
        if ((word == u"ч" && Peek(u'.')) || StartsWith(word, u"част")) {
            if (Peek(u'.')) ++at_;
            SkipBlanks();
            std::vector<std::string> parts;
            std::string part = Number(0);
            while (!part.empty()) {
                parts.push_back(part);
                const std::size_t before = at_;
                SkipBlanks();
                bool more = Peek(u',');
                if (more) {
                    ++at_;
                } else if (at_ < text_.size() && Letter(text_[at_])) {
                    more = Word() == u"и";
                }
                SkipBlanks();
                part = more ? Number(0) : std::string();
                if (part.empty()) at_ = before;
            }
            std::string article;
            if (parts.empty() || !Article(&article)) return false;
            for (const std::string& p : parts) Add(ReferenceKind::Fine, article, p);
            return true;
        }
        return false;
    }

    std::u16string_view text_;
    std::size_t at_ = 0;
    std::vector<Citation> found_;
};

std::string PartOf(const std::string& number) {
    static const std::string mark = " ч. ";
    const std::size_t at = number.find(mark);
    return at == std::string::npos ? std::string() : number.substr(at + mark.size());
}

}  // namespace

std::vector<Citation> FindCitations(std::u16string_view text) { return Scanner(text).Run(); }

std::vector<std::size_t> CitedItems(const std::vector<ReferenceItem>& items,
                                    const std::vector<Citation>& citations) {
    std::vector<std::size_t> out;
    auto add = [&out](std::size_t i) {
        if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
    };
    for (const Citation& c : citations) {
        std::vector<std::size_t> exact, wider;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ReferenceItem& item = items[i];
            if (item.kind != c.kind) continue;
            if (c.kind == ReferenceKind::Fine) {
                if (FineArticle(item.number) != c.number) continue;
                (c.part.empty() || PartOf(item.number) == c.part ? exact : wider).push_back(i);
            } else if (item.number == c.number) {
                exact.push_back(i);
            } else if (item.number.size() > c.number.size() &&
                       item.number.compare(0, c.number.size(), c.number) == 0 &&
                       item.number[c.number.size()] == '.') {
                wider.push_back(i);
            }
        }
        for (std::size_t i : exact.empty() ? wider : exact) add(i);
    }
    return out;
}
