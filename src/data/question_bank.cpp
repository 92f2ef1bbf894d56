// Loading the question bank from the data container.
#include "data/question_bank.h"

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
    // load a part of the bank without a word. The file is written in one
    // write and parsed from the same bytes in memory.
    ByteBuffer bytes;
    const ExtractResult extracted = ReadEntryBytes(*entry, &bytes);
    const bool written = WriteWholeFile(questionPath, bytes.data(), bytes.size());
    if (!written || extracted.written != entry->size) {
        bank.tempFolderFailed = !written;
        hh::DeleteFileW(questionPath);
        return false;
    }
    ParseQuestionText(bytes.data(), bytes.size(), bank);
    hh::DeleteFileW(questionPath);
    return true;
}
