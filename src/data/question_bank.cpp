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

std::uint64_t DigestOfBytes(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    const auto mix = [](std::uint64_t h) {
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        return h;
    };
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ (static_cast<std::uint64_t>(size) * kMultiplier);
    const auto word = [&](std::size_t at, std::size_t n) {
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t(bytes[at + i]) << (8 * i);
        return w;
    };
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + at, 8);
        if constexpr (std::endian::native == std::endian::big) w = word(at, 8);
        h = (h ^ w) * kMultiplier;
        h ^= h >> 29;
    }
    if (at < size) {
        h = (h ^ word(at, size - at)) * kMultiplier;
        h ^= h >> 29;
    }
    return mix(h);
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
    const ExtractResult extracted = ReadEntryInto(*entry, bytes, size);
    const bool written = WriteWholeFile(questionPath, bytes, static_cast<std::size_t>(
                                                                 std::max(0LL, extracted.written)));
    if (!written || extracted.written != entry->size) {
        bank.textStore.reset();
        bank.tempFolderFailed = !written;
        hh::DeleteFileW(questionPath);
        return false;
    }
    bank.questionFileDigest = DigestOfBytes(bytes, size);
    ParseQuestionSpace(bank, size);
    hh::DeleteFileW(questionPath);
    return true;
}
