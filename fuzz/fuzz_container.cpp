// The data container and LoadBank: any file as "container.bin". Opening
// either fails or gives a directory whose entries follow each other; every
// entry extracts without overrunning, to no more bytes than it declares.
#include <cstddef>
#include <cstdint>

#include "data/container.h"
#include "data/question_bank.h"
#include "data/scramble.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (DeriveScrambleTable(), true);
    (void)ready;
    const std::string path = fuzz::Scratch() + "container.bin";
    if (!fuzz::WriteInput(path, data, size)) return 0;
    QuestionBank bank;
    const bool loaded = LoadBank(bank, DuplicateString(WideOf(path).c_str()));
    DataContainer& c = *bank.container;
    if (c.entries) {
        long long next = c.entries[0].offset;
        for (int i = 0; i < c.entryCount; ++i) {
            const ContainerEntry& e = c.entries[i];
            fuzz::Check(e.size >= 0 && e.offset == next, "entries follow each other");
            fuzz::Check(e.name != nullptr, "every entry has a name");
            next += e.size;
        }
        const std::u16string out = TempFilePath(u"out.bin");
        for (int i = 0; i < c.entryCount && i < 64; ++i) {
            ContainerEntry& e = c.entries[i];
            const ExtractResult r = ExtractEntryTo(e, out.c_str());
            fuzz::Check(r.written <= e.size, "no more than the entry's size");
            fuzz::Check(EntryComplete(c, e) == (r.written == e.size),
                        "complete entries extract whole");
            fuzz::Check(e.stream == nullptr, "no stream left open");
        }
        hh::DeleteFileW(out.c_str());
    }
    if (loaded) {
        for (const Ticket& t : bank.tickets) {
            for (const Question& q : t.questions)
                fuzz::Check(q.picturePath == nullptr, "no picture yet");
        }
    }
    fuzz::Check(hh::FileSizeW(TempFilePath(u"header.tmp").c_str()) < 0, "no header.tmp left");
    fuzz::Check(hh::FileSizeW(TempFilePath(u"exam.txt").c_str()) < 0, "no exam.txt left");
    return 0;
}
