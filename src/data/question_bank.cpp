// Loading the question bank from the data container.
#include "data/question_bank.h"

#include "core/paths.h"
#include "data/container.h"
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
    // load a part of the bank without a word.
    const ExtractResult extracted = ExtractEntryTo(*entry, questionPath);
    if (extracted.destinationFailed || extracted.written != entry->size) {
        bank.tempFolderFailed = extracted.destinationFailed;
        hh::DeleteFileW(questionPath);
        return false;
    }
    ParseQuestionFile(questionPath, bank);
    hh::DeleteFileW(questionPath);
    return true;
}
