// The question file parser, the answer trimming rule and the code page
// conversion of the question texts.
//
// Lines the bank cannot hold are skipped whole, never stored out of place:
// a line with fewer than seven separators, a ticket outside 1..40 or a
// question outside 1..20, and a line longer than 2999 bytes, line feed
// included (its tail is not taken for a line of its own). A file of fewer
// than two lines loads with the range it has (a missing number is 0). A
// later line for the same place replaces the whole record, so no answers of
// the earlier line are left behind in slots the later one does not reach.
#include "data/question_parser.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VK_PARSER_AVX2 1
#endif

#include "data/container.h"
#include "platform/system.h"

namespace {

// The file's lines, read from memory where they lie: a line is its first
// byte and its length, line feed included. Nothing is copied; the fields
// are parsed by their lengths.
class LineReader {
public:
    LineReader(const std::uint8_t* bytes, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(bytes)), size_(size) {}

    // The next line (its length in *length), or null at the end of the file.
    const char* Next(std::size_t* length) {
        if (at_ >= size_) return nullptr;
        const char* begin = bytes_ + at_;
        const std::size_t left = size_ - at_;
        const void* feed = std::memchr(begin, '\n', left);
        const std::size_t n =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin) + 1 : left;
        at_ += n;
        *length = n;
        return begin;
    }

private:
    const char* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The longest line the parser takes; a longer one is skipped whole.
constexpr std::size_t LONGEST_LINE = QUESTION_LINE_BYTES - 1;

// A question file is far smaller; anything beyond is not read.
constexpr std::size_t MAX_QUESTION_FILE_BYTES = 256u << 20;

// The whole file in one block; false when it cannot be opened.
bool ReadWholeFile(const hh::WCHAR* path, ByteBuffer* bytes) {
    StreamHolder in(path ? hh::OpenFileW(path, "rb") : nullptr);
    if (!in) return false;
    long size = -1;
    if (std::fseek(in.get(), 0, SEEK_END) == 0) size = std::ftell(in.get());
    std::rewind(in.get());
    bytes->resize(size > 0 ? static_cast<std::size_t>(size) + 1 : 65536);
    std::size_t used = 0;
    while (used < MAX_QUESTION_FILE_BYTES) {
        if (used == bytes->size())
            bytes->resize(std::min(bytes->size() * 2, MAX_QUESTION_FILE_BYTES));
        const std::size_t n = std::fread(bytes->data() + used, 1, bytes->size() - used, in.get());
        if (n == 0) break;
        used += n;
    }
    bytes->resize(used);
    return true;
}

// The C library's decimal conversion (leading blanks, a sign, digits up to
// the first other byte) of the length bytes at text, saturating instead of
// overflowing.
std::int32_t ToNumber(const char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (v <= INT_MAX) v = v * 10 + (text[i] - '0');
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(v);
}

// TrimAnswerText by length: the kept part of the length bytes at *text (a
// text ends at its first zero byte, looked for only where the line may hold
// one); *text moves past one leading blank.
std::size_t TrimAnswer(const char** text, std::size_t length, bool mayHoldZero) {
    const char* s = *text;
    if (const void* zero = mayHoldZero ? std::memchr(s, '\0', length) : nullptr)
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - s);
    while (length >= 2) {
        const auto c = static_cast<unsigned char>(s[length - 1]);
        if (c > 0x1F && c != '.') break;
        --length;
    }
    if (length > 0 && s[0] == ' ') {
        *text = s + 1;
        return length - 1;
    }
    return length;
}

// A line's texts in the bank's block: the line is converted whole in one
// call, each byte to the character at its own offset, and each text stored
// is where its bytes lie, ended by a zero written over the character after
// it (a separator's, or a trimmed byte's). So no text is stored further on
// than its bytes, and the texts of one line never overlap.
class LineTexts {
public:
    LineTexts(const char* line, std::size_t length, hh::WCHAR* wide)
        : line_(line), length_(length), wide_(wide) {}

    void Convert() {
        if (length_ > 0 &&
            hh::MultiByteToWideChar(hh::CP_1251, 0, line_, static_cast<int>(length_), wide_,
                                    static_cast<int>(length_)) != static_cast<int>(length_)) {
            std::fill_n(wide_, length_, hh::WCHAR{0});
        }
    }
    // Whether the text of the length bytes at offset `at` reaches the line's
    // end (a last answer of a line feed alone, or on a last line without
    // one): its end would fall on the next line's first character, so it is
    // a copy of its own, made before the line is converted over its bytes.
    bool ReachesEnd(std::size_t at, std::size_t length) const { return at + length >= length_; }
    BankText Copy(std::size_t at, std::size_t length) const {
        return BankText(AnsiToWide(line_ + at, length));
    }
    // After Convert: the text of the length bytes at offset `at`.
    BankText Text(std::size_t at, std::size_t length) {
        wide_[at + length] = 0;
        return BankText(wide_ + at, BankTextDeleter(false));
    }

private:
    const char* line_;
    std::size_t length_;
    hh::WCHAR* wide_;
};

// The positions of the first separators of the line, at most
// QUESTION_MAX_SEPARATORS; returns how many. Thirty-two bytes a step where
// the processor has AVX2, then sixteen where it has SSE2: the bytes equal to
// "|" give a bit mask whose set bits are taken in order.
#if defined(VK_PARSER_AVX2)
const bool HAS_AVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

// The whole 32-byte steps of FindSeparators where the processor has AVX2;
// returns how many were found and sets *done to the bytes looked at.
__attribute__((target("avx2"))) int FindSeparatorsAvx2(const char* line, int length,
                                                       int* separators, int* done) {
    int count = 0;
    int i = 0;
    const __m256i bar = _mm256_set1_epi8('|');
    for (; i + 32 <= length; i += 32) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + i));
        for (unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, bar)));
             m != 0; m &= m - 1) {
            separators[count++] = i + __builtin_ctz(m);
            if (count == QUESTION_MAX_SEPARATORS) {
                *done = length;
                return count;
            }
        }
    }
    *done = i;
    return count;
}
#endif

int FindSeparators(const char* line, int length, int* separators) {
    int count = 0;
    int i = 0;
#if defined(VK_PARSER_AVX2)
    if (HAS_AVX2) {
        count = FindSeparatorsAvx2(line, length, separators, &i);
        if (count == QUESTION_MAX_SEPARATORS) return count;
    }
#endif
#if defined(__SSE2__)
    const __m128i bar = _mm_set1_epi8('|');
    for (; i + 16 <= length; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, bar))); m != 0;
             m &= m - 1) {
            separators[count++] = i + __builtin_ctz(m);
            if (count == QUESTION_MAX_SEPARATORS) return count;
        }
    }
#endif
    for (; i < length && count < QUESTION_MAX_SEPARATORS; ++i) {
        if (line[i] == '|') separators[count++] = i;
    }
    return count;
}

void ParseQuestionLine(const char* line, int length, QuestionBank& bank, hh::WCHAR* wide) {
    // Up to twelve separators; whatever follows the twelfth is ignored.
    int separators[QUESTION_MAX_SEPARATORS];
    const int count = FindSeparators(line, length, separators);
    if (count < QUESTION_MIN_SEPARATORS) return;
    // Field k runs from after separator k - 1 to separator k (the last one
    // to the line's end).
    auto fieldStart = [&](int k) { return k == 0 ? 0 : separators[k - 1] + 1; };
    auto field = [&](int k) { return line + fieldStart(k); };
    auto fieldLength = [&](int k) {
        const int end = k < count ? separators[k] : length;
        return static_cast<std::size_t>(end - fieldStart(k));
    };
    const std::int32_t ticket = ToNumber(field(0), fieldLength(0));
    const std::int32_t number = ToNumber(field(1), fieldLength(1));
    if (ticket < 1 || ticket > TICKET_COUNT || number < 1 || number > QUESTIONS_PER_TICKET) return;

    // Answer k sits in field 6 + k; with fewer than twelve separators the
    // last answer runs to the end of the line, line break included. What
    // each answer keeps is read from the line's bytes before the line is
    // converted over them.
    const int answers = (count < QUESTION_MAX_SEPARATORS ? count : QUESTION_MAX_SEPARATORS - 1) - 5;
    const bool mayHoldZero = std::memchr(line, '\0', static_cast<std::size_t>(length)) != nullptr;
    std::size_t answerAt[MAX_ANSWERS], answerKept[MAX_ANSWERS];
    for (int k = 0; k < answers; ++k) {
        const char* text = field(6 + k);
        answerKept[k] = TrimAnswer(&text, fieldLength(6 + k), mayHoldZero);
        answerAt[k] = static_cast<std::size_t>(text - line);
    }
    const std::int32_t correct = ToNumber(field(3), fieldLength(3));

    // A place still empty since the bank was cleared needs no clearing.
    Question& q = bank.tickets[ticket - 1].questions[number - 1];
    if (q.ticket != 0) q = Question{};
    q.ticket = ticket;
    q.number = number;
    q.correctAnswer = correct;
    LineTexts texts(line, static_cast<std::size_t>(length), wide);
    for (int k = 0; k < answers; ++k) {
        if (texts.ReachesEnd(answerAt[k], answerKept[k]))
            q.answers[k] = texts.Copy(answerAt[k], answerKept[k]);
    }
    texts.Convert();
    const auto at = [&](int k) { return static_cast<std::size_t>(fieldStart(k)); };
    q.pictureName = texts.Text(at(2), fieldLength(2));
    q.hint = texts.Text(at(4), fieldLength(4));
    q.text = texts.Text(at(5), fieldLength(5));
    for (int k = 0; k < answers; ++k) {
        if (!q.answers[k]) q.answers[k] = texts.Text(answerAt[k], answerKept[k]);
    }
}

}  // namespace

char* TrimAnswerText(char* text) {
    const std::size_t n = std::strlen(text);
    for (std::size_t i = n; i >= 1; --i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c > 0x1F && c != '.') break;
        text[i] = '\0';
    }
    return text[0] == ' ' ? text + 1 : text;
}

WideText AnsiToWide(const char* text, std::size_t length) {
    // The conversion writes every character, so the block is not zero-filled
    // first; should it fail, the text is left empty.
    auto wide = std::make_unique_for_overwrite<hh::WCHAR[]>(length + 1);
    if (length > 0 &&
        hh::MultiByteToWideChar(hh::CP_1251, 0, text, static_cast<int>(length), wide.get(),
                                static_cast<int>(length)) != static_cast<int>(length)) {
        std::fill_n(wide.get(), length, hh::WCHAR{0});
    }
    wide[length] = 0;
    return wide;
}

void ParseQuestionFile(const hh::WCHAR* path, QuestionBank& bank) {
    ByteBuffer bytes;
    if (!ReadWholeFile(path, &bytes)) bytes.clear();
    ParseQuestionText(bytes.data(), bytes.size(), bank);
}

namespace {

// Whether the place is as a new one: no numbers, no texts, each text's
// ownership the default.
bool IsEmpty(const Question& q) {
    auto none = [](const BankText& text) { return !text && text.get_deleter().owned; };
    bool empty = q.ticket == 0 && q.number == 0 && q.correctAnswer == 0 && !q.picturePath &&
                 none(q.pictureName) && none(q.text) && none(q.hint);
    for (const BankText& answer : q.answers) empty = empty && none(answer);
    return empty;
}

// The bank's places emptied, before a parse (those of a new bank already are).
void ClearPlaces(QuestionBank& bank) {
    bank.firstTicket = 0;
    bank.lastTicket = 0;
    for (Ticket& ticket : bank.tickets) {
        for (Question& question : ticket.questions) {
            if (!IsEmpty(question)) question = Question{};
        }
    }
}

// Parses the file's size bytes into the bank's places (cleared), the texts
// into bank.textStore, which holds at least size + 1 characters: each line
// is converted to the characters at its own offsets (LineTexts), so no
// text is stored further on than its bytes.
//
// With digest, the bytes of each line are handed to it before the line is
// parsed: a line's texts are written only over bytes at least 32 before
// its own end (see SpaceBytes), all of which the digest has taken by then
// but for the last few of the line before, which lie nearer than that.
void ParseInto(const std::uint8_t* bytes, std::size_t size, QuestionBank& bank,
               BytesDigest* digest) {
    hh::WCHAR* const block = bank.textStore.get();
    LineReader in(bytes, size);
    const auto lineEnd = [&](const char* line, std::size_t n) {
        return static_cast<std::size_t>(line - reinterpret_cast<const char*>(bytes)) + n;
    };
    // Lines 1 and 2: the ticket range. An overlong one still gives its number.
    std::size_t n = 0;
    for (std::int32_t* target : {&bank.firstTicket, &bank.lastTicket}) {
        const char* line = in.Next(&n);
        if (!line) return;
        if (digest) digest->Through(lineEnd(line, n));
        *target = ToNumber(line, std::min(n, LONGEST_LINE));
    }
    while (const char* line = in.Next(&n)) {
        if (digest) digest->Through(lineEnd(line, n));
        if (n > LONGEST_LINE) continue;
        ParseQuestionLine(line, static_cast<int>(n), bank,
                          block + (reinterpret_cast<const std::uint8_t*>(line) - bytes));
    }
}

// The text block for a file of size bytes when the file's bytes lie in it:
// size characters and a margin, the bytes at its end. The text of the byte
// at offset p is stored no further on than character p, and is written 16
// characters a step after its bytes are read, so the writes stay below the
// bytes still to be read as long as the bytes start 32 or more bytes beyond
// twice their size in characters.
constexpr std::size_t SPACE_MARGIN_CHARS = 32;
std::size_t SpaceBlockChars(std::size_t size) { return size + SPACE_MARGIN_CHARS; }
std::uint8_t* SpaceBytes(hh::WCHAR* block, std::size_t size) {
    return reinterpret_cast<std::uint8_t*>(block) + SpaceBlockChars(size) * sizeof(hh::WCHAR) -
           size;
}

}  // namespace

void ParseQuestionText(const std::uint8_t* bytes, std::size_t size, QuestionBank& bank) {
    ClearPlaces(bank);
    const std::size_t capacity = size + 1;
    bank.textStore = std::make_unique_for_overwrite<hh::WCHAR[]>(capacity);
    PrefaultForWrite(bank.textStore.get(), capacity * sizeof(hh::WCHAR));
    ParseInto(bytes, size, bank, nullptr);
}

std::uint8_t* QuestionFileSpace(QuestionBank& bank, std::size_t size) {
    ClearPlaces(bank);
    const std::size_t chars = SpaceBlockChars(size);
    bank.textStore = std::make_unique_for_overwrite<hh::WCHAR[]>(chars);
    PrefaultForWrite(bank.textStore.get(), chars * sizeof(hh::WCHAR));
    return SpaceBytes(bank.textStore.get(), size);
}

void ParseQuestionSpace(QuestionBank& bank, std::size_t size, BytesDigest* digest) {
    ParseInto(SpaceBytes(bank.textStore.get(), size), size, bank, digest);
}
