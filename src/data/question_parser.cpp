// The question file parser, the answer trimming rule and the code page
// conversion of the question texts.
//
// Lines the bank cannot hold are skipped whole, never stored out of place:
// a line with fewer than seven separators, a ticket outside 1..40 or a
// question outside 1..20, and a line that does not fit the 3000-byte line
// buffer (its tail is not taken for a line of its own). A file of fewer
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

#include "data/container.h"
#include "platform/system.h"

namespace {

// The file's lines, read from memory. Each line, its line feed included,
// is copied into the line buffer (zero-terminated) for parsing in place.
class LineReader {
public:
    LineReader(const std::uint8_t* bytes, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(bytes)), size_(size) {}

    // The next line's length, -1 at the end of the file, or -2 for a line
    // that does not fit the buffer (the whole of that line is passed over;
    // the buffer holds its start).
    int Next(char* line) {
        if (at_ >= size_) return -1;
        const char* begin = bytes_ + at_;
        const std::size_t left = size_ - at_;
        const void* feed = std::memchr(begin, '\n', left);
        const std::size_t n =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin) + 1 : left;
        at_ += n;
        const std::size_t kept = std::min(n, static_cast<std::size_t>(QUESTION_LINE_BYTES - 1));
        std::memcpy(line, begin, kept);
        line[kept] = '\0';
        return kept == n ? static_cast<int>(n) : -2;
    }

private:
    const char* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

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

// The C library's decimal conversion, saturating instead of overflowing.
std::int32_t ToNumber(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(v);
}

// The bank's texts in one block: each conversion takes the next length + 1
// characters. The block is sized for the whole file (a line's fields are
// never longer than the line, each gets one terminator), so it never grows
// and the texts stay where they are.
class TextStore {
public:
    explicit TextStore(hh::WCHAR* block, std::size_t capacity) : at_(block), left_(capacity) {}

    BankText Convert(const char* text, std::size_t length) {
        if (length + 1 > left_) return BankText(AnsiToWide(text, length));  // never, by the sizing
        hh::WCHAR* wide = at_;
        at_ += length + 1;
        left_ -= length + 1;
        if (length > 0 &&
            hh::MultiByteToWideChar(hh::CP_1251, 0, text, static_cast<int>(length), wide,
                                    static_cast<int>(length)) != static_cast<int>(length)) {
            std::fill_n(wide, length, hh::WCHAR{0});
        }
        wide[length] = 0;
        return BankText(wide, BankTextDeleter(false));
    }

private:
    hh::WCHAR* at_;
    std::size_t left_;
};

// The positions of the first separators of the line, at most
// QUESTION_MAX_SEPARATORS; returns how many. Sixteen bytes a step where
// the processor has SSE2: the bytes equal to "|" give a bit mask whose set
// bits are taken in order.
int FindSeparators(const char* line, int length, int* separators) {
    int count = 0;
    int i = 0;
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

void ParseQuestionLine(char* line, int length, QuestionBank& bank, TextStore& store) {
    // Up to twelve separators; whatever follows the twelfth is ignored.
    int separators[QUESTION_MAX_SEPARATORS];
    const int count = FindSeparators(line, length, separators);
    if (count < QUESTION_MIN_SEPARATORS) return;
    // Fields become zero-terminated texts in place.
    char* field[QUESTION_MAX_SEPARATORS + 1];
    field[0] = line;
    for (int k = 0; k < count; ++k) {
        line[separators[k]] = '\0';
        field[k + 1] = line + separators[k] + 1;
    }
    auto fieldLength = [&](int k) {
        const int end = k < count ? separators[k] : length;
        return static_cast<std::size_t>(line + end - field[k]);
    };
    const std::int32_t ticket = ToNumber(field[0]);
    const std::int32_t number = ToNumber(field[1]);
    if (ticket < 1 || ticket > TICKET_COUNT || number < 1 || number > QUESTIONS_PER_TICKET) return;

    Question& q = bank.tickets[ticket - 1].questions[number - 1];
    q = Question{};
    q.ticket = ticket;
    q.number = number;
    q.pictureName = store.Convert(field[2], fieldLength(2));
    q.correctAnswer = ToNumber(field[3]);
    q.hint = store.Convert(field[4], fieldLength(4));
    q.text = store.Convert(field[5], fieldLength(5));
    // Answer k sits in field 6 + k; with fewer than twelve separators the
    // last answer runs to the end of the line, line break included.
    const int answers = (count < QUESTION_MAX_SEPARATORS ? count : QUESTION_MAX_SEPARATORS - 1) - 5;
    for (int k = 0; k < answers; ++k) {
        char* trimmed = TrimAnswerText(field[6 + k]);
        q.answers[k] = store.Convert(trimmed, std::strlen(trimmed));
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

void ParseQuestionText(const std::uint8_t* bytes, std::size_t size, QuestionBank& bank) {
    bank.firstTicket = 0;
    bank.lastTicket = 0;
    for (Ticket& ticket : bank.tickets) {
        for (Question& question : ticket.questions) question = Question{};
    }
    // The stored fields of a line are parts of it that do not overlap, each
    // followed by a separator or the line's end, which its terminator takes:
    // the file's size and one character more hold them all.
    const std::size_t capacity = size + 1;
    bank.textStore = std::make_unique_for_overwrite<hh::WCHAR[]>(capacity);
    PrefaultForWrite(bank.textStore.get(), capacity * sizeof(hh::WCHAR));
    TextStore store(bank.textStore.get(), capacity);
    LineReader in(bytes, size);
    auto line = std::make_unique_for_overwrite<char[]>(QUESTION_LINE_BYTES);
    // Lines 1 and 2: the ticket range. An overlong one still gives its number.
    for (std::int32_t* target : {&bank.firstTicket, &bank.lastTicket}) {
        const int n = in.Next(line.get());
        if (n == -1) return;
        *target = ToNumber(line.get());
    }
    for (;;) {
        const int n = in.Next(line.get());
        if (n == -1) break;
        if (n == -2) continue;
        if (!std::memchr(line.get(), '|', static_cast<std::size_t>(n))) continue;
        ParseQuestionLine(line.get(), n, bank, store);
    }
}
