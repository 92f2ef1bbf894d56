// Loading the question bank from the data container.
#include "data/question_bank.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/paths.h"
#include "data/container.h"
#include "data/entry_bytes.h"
#include "data/question_parser.h"
#include "platform/memory_blocks.h"
#include "platform/system.h"

QuestionBank::QuestionBank() = default;
QuestionBank::~QuestionBank() = default;

void* QuestionBank::operator new(std::size_t size) {
    void* block = ::operator new(size);
    hh::PrefaultForWrite(block, size);
    return block;
}

void QuestionBank::operator delete(void* block) noexcept { ::operator delete(block); }

namespace {

constexpr std::uint64_t kDigestMultiplier = 0xff51afd7ed558ccdull;

// The bytes at at as one little-endian word of n <= 8 bytes.
std::uint64_t WordAt(const std::uint8_t* bytes, std::size_t at, std::size_t n) {
    std::uint64_t w = 0;
    if (n == 8 && std::endian::native == std::endian::little) {
        std::memcpy(&w, bytes + at, 8);
        return w;
    }
    for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t(bytes[at + i]) << (8 * i);
    return w;
}

}  // namespace

BytesDigest::BytesDigest(const std::uint8_t* bytes, std::size_t size)
    : bytes_(bytes),
      size_(size),
      h_(0x9e3779b97f4a7c15ull ^ (static_cast<std::uint64_t>(size) * kDigestMultiplier)) {}

void BytesDigest::Through(std::size_t end) {
    if (end > size_) end = size_;
    // The step is ((h ^ w) * M) ^ (that >> 29). The loop keeps the product
    // p and folds the shift into the next step's input, ((p ^ w) ^ (p >> 29)) * M:
    // the word's xor and the shift go side by side, so each step waits on
    // one xor and the multiply instead of two xors, the shift and the multiply.
    std::size_t at = at_;
    if (at + 8 <= end) {
        std::uint64_t p = 0;
        std::uint64_t x = h_ ^ WordAt(bytes_, at, 8);
        for (;;) {
            p = x * kDigestMultiplier;
            at += 8;
            if (at + 8 > end) break;
            std::uint64_t t = p ^ WordAt(bytes_, at, 8);
            // Kept as it is: the compiler would otherwise xor the word into
            // the shifted product, one more step after the shift.
            asm("" : "+r"(t));
            x = t ^ (p >> 29);
        }
        h_ = p ^ (p >> 29);
    }
    at_ = at;
}

std::uint64_t BytesDigest::End() {
    Through(size_);
    std::uint64_t h = h_;
    if (at_ < size_) {
        h = (h ^ WordAt(bytes_, at_, size_ - at_)) * kDigestMultiplier;
        h ^= h >> 29;
        at_ = size_;
    }
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

std::uint64_t DigestOfBytes(const std::uint8_t* bytes, std::size_t size) {
    return BytesDigest(bytes, size).End();
}

bool LoadBank(QuestionBank& bank, WideText containerPath) {
    bank.tempFolderFailed = false;
    bank.questionFileDigest = 0;
    bank.container = std::make_unique<DataContainer>(std::move(containerPath));
    if (!OpenContainer(*bank.container)) {
        bank.tempFolderFailed = bank.container->tempFailed;
        return false;
    }

    const std::u16string questionFile = TempFilePath(u"exam.txt");
    if (questionFile.empty()) {
        bank.tempFolderFailed = true;
        return false;
    }
    const hh::WCHAR* questionPath = questionFile.c_str();

    ContainerEntry* entry = FindEntry(*bank.container, u"exam.txt");
    if (!entry) return false;
    // Only a question file extracted whole is parsed: a short one would
    // load a part of the bank without a word. The bytes are read into the
    // end of the bank's text block, written to the file in one write and
    // parsed from there (a cut-short container gives no more than the file
    // holds, whatever its directory says).
    const long long present = bank.container->fileSize - entry->offset;
    const std::size_t size =
        static_cast<std::size_t>(std::clamp<long long>(present, 0, entry->size));
    std::uint8_t* bytes = QuestionFileSpace(bank, size);
    // Read through the container's open file rather than opening it again.
    if (!entry->stream && bank.container->mainStream)
        entry->stream = bank.container->mainStream.get();
    const ExtractResult extracted = ReadEntryInto(*entry, bytes, size);
    if (entry->stream == bank.container->mainStream.get()) entry->stream = nullptr;
    const bool written = WriteWholeFile(questionPath, bytes, static_cast<std::size_t>(
                                                                 std::max(0LL, extracted.written)));
    if (!written || extracted.written != entry->size) {
        bank.textStore.reset();
        bank.tempFolderFailed = !written;
        hh::DeleteFileW(questionPath);
        return false;
    }
    // The digest is taken line by line as the parse reaches each one, before
    // its texts are written over the bytes.
    BytesDigest digest(bytes, size);
    ParseQuestionSpace(bank, size, &digest);
    bank.questionFileDigest = digest.End();
    hh::DeleteFileW(questionPath);
    return true;
}
