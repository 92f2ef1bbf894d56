// Loading the question bank from the data container.
#include "data/question_bank.h"

#include <algorithm>

#include "core/paths.h"
#include "data/container.h"
#include "data/entry_bytes.h"
#include "data/question_parser.h"
#include "platform/system.h"

QuestionBank::QuestionBank() = default;
QuestionBank::~QuestionBank() = default;

bool LoadBank(QuestionBank& bank, WideText containerPath) {
    bank.tempFolderFailed = false;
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
    ParseQuestionSpace(bank, size);
    hh::DeleteFileW(questionPath);
    return true;
}
