// The question set in memory: 40 tickets of 20 questions, loaded once from
// the data container, plus the exercise state that the bank carries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/byte_buffer.h"
#include "platform/types.h"

class DataContainer;

constexpr int TICKET_COUNT = 40;
constexpr int QUESTIONS_PER_TICKET = 20;
constexpr int MAX_ANSWERS = 6;

using WideText = std::unique_ptr<hh::WCHAR[]>;  // an owned zero-terminated UTF-16 text

struct StreamCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using StreamHolder = std::unique_ptr<std::FILE, StreamCloser>;

// A question's text: owned like a WideText (what converts from one), or one
// of the texts the parser places in the bank's textStore, which the bank
// owns and frees as a whole.
struct BankTextDeleter {
    bool owned = true;
    BankTextDeleter() = default;
    BankTextDeleter(std::default_delete<hh::WCHAR[]>) noexcept {}
    explicit BankTextDeleter(bool isOwned) noexcept : owned(isOwned) {}
    void operator()(hh::WCHAR* text) const noexcept {
        if (owned) delete[] text;
    }
};
using BankText = std::unique_ptr<hh::WCHAR[], BankTextDeleter>;

struct Question {
    std::int32_t ticket = 0;
    std::int32_t number = 0;
    BankText pictureName;
    // The file the question page loads the picture from, or null. Points at
    // the bank's temporary picture path; set by question selection.
    const hh::WCHAR* picturePath = nullptr;
    BankText text;
    BankText hint;
    std::array<BankText, MAX_ANSWERS> answers;  // present answers first, then null
    std::int32_t correctAnswer = 0;             // 1-based slot of the correct answer
};

struct Ticket {
    std::array<Question, QUESTIONS_PER_TICKET> questions;
};

struct QuestionBank {
    QuestionBank();
    ~QuestionBank();
    QuestionBank(const QuestionBank&) = delete;
    QuestionBank& operator=(const QuestionBank&) = delete;
    // A bank on the heap is some 130 KB that its construction writes whole
    // at once: its pages are mapped in one call rather than faulted in one
    // by one.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    std::unique_ptr<DataContainer> container;
    std::int32_t firstTicket = 0;
    std::int32_t lastTicket = 0;
    std::array<Ticket, TICKET_COUNT> tickets;
    // The texts of the questions as the parser placed them, back to back.
    std::unique_ptr<hh::WCHAR[]> textStore;
    std::int32_t chosenTicket = 1;
    std::int32_t mistakeCount = 0;
    // Storage for the path of the temporary picture file ("tmp.jpg").
    std::u16string picturePathStorage;
    // "tmp.jpg", open for the run once a picture has been written to it.
    StreamHolder pictureFile;
    // The bytes last written to it (kept for their memory between pictures).
    ByteBuffer pictureBytes;
    // Set by LoadBank when it failed because the temporary directory could
    // not take its files (full, unwritable, missing).
    bool tempFolderFailed = false;
    // DigestOfBytes of the question file as read, set by LoadBank: what
    // identifies the set (0 for a bank not read from a file).
    std::uint64_t questionFileDigest = 0;
};

// A 64-bit digest of bytes, taken eight at a time: the same bytes give the
// same digest on every machine (little-endian words), and any change of a
// byte or of the length gives another, but for chance.
std::uint64_t DigestOfBytes(const std::uint8_t* bytes, std::size_t size);

// DigestOfBytes of size bytes taken in order while they are worked on:
// Through takes the whole words before an offset, End the rest. A reader
// that takes each part before it overwrites it gets the same digest, and
// the digest's one chain of steps runs beside the reader's own work.
class BytesDigest {
public:
    BytesDigest(const std::uint8_t* bytes, std::size_t size);
    void Through(std::size_t end);
    std::uint64_t End();

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::uint64_t h_;
};

// The tables kept per question (statistics, run orders, topics) hold one
// entry per question, ticket by ticket and in each ticket question by question.
constexpr int ENTRY_COUNT = TICKET_COUNT * QUESTIONS_PER_TICKET;
// The entry of question `number` of ticket `ticket`, both counted from 1.
constexpr int EntryIndex(int ticket, int number) {
    return (ticket - 1) * QUESTIONS_PER_TICKET + (number - 1);
}
// The question of an entry, 0 <= entry < ENTRY_COUNT.
inline Question& EntryQuestion(QuestionBank& bank, int entry) {
    return bank.tickets[entry / QUESTIONS_PER_TICKET].questions[entry % QUESTIONS_PER_TICKET];
}
inline const Question& EntryQuestion(const QuestionBank& bank, int entry) {
    return bank.tickets[entry / QUESTIONS_PER_TICKET].questions[entry % QUESTIONS_PER_TICKET];
}

// Opens the container at containerPath (ownership passes to the bank's
// container), extracts "exam.txt" to the temporary directory, parses it and
// deletes it. False when the container cannot be opened or lacks "exam.txt",
// when "exam.txt" could not be extracted whole (nothing is parsed then), or
// the temporary directory is unusable (tempFolderFailed tells this apart).
bool LoadBank(QuestionBank& bank, WideText containerPath);
