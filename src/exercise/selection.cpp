// Question selection and answer shuffling.
//
// Every call of NextQuestion draws a ticket, then a question, before
// anything else. Places of the bank that no line of the question file
// filled (ticket 0) are never chosen: training draws again, in the same
// order, and gives null when no filled place other than the previous
// question exists in the range; learning and exam move on to the next
// filled question of the ticket, null at its end. With a full bank the
// draws are exactly one pair per call plus one pair per refusal of the
// previous question.
#include "exercise/selection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/paths.h"
#include "data/container.h"
#include "data/entry_bytes.h"
#include "exercise/entries.h"
#include "exercise/modes.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// The ticket range of training draws. A bank whose declared range is not
// within 1..40 (a damaged question file) is kept inside the bank.
void DrawRange(const QuestionBank& bank, int* first, int* last) {
    *first = std::clamp(bank.firstTicket, 1, TICKET_COUNT);
    *last = std::clamp(bank.lastTicket, *first, TICKET_COUNT);
}

// The length "tmp.jpg" was last written to through this stream (-1: not
// known). The file lies in the program's own temporary folder, so nothing
// else changes it: one that is not longer than the new picture needs no cut.
struct PictureFileLength {
    const std::FILE* stream = nullptr;
    long long length = -1;
};

PictureFileLength& LastPictureLength() {
    static PictureFileLength last;
    return last;
}

// The picture's bytes over the stream's file from its start, the file cut
// to their length when it was longer or its length is not known.
bool RewritePicture(std::FILE* stream, const std::uint8_t* data, std::size_t size) {
    PictureFileLength& last = LastPictureLength();
    if (last.stream != stream) last = {stream, -1};  // opened where this is not known
    const long long length = static_cast<long long>(size);
    const bool cut = last.length < 0 || last.length > length;
    last.length = -1;  // unknown until the write is whole
    if (!stream) return false;
    // One positioned write where the stream has a file (it is unbuffered).
    if (const int file = fileno(stream); file >= 0) {
        if (size > 0 && hh::WriteFileAt(file, data, size, 0) != 0) return false;
    } else if (std::fseek(stream, 0, SEEK_SET) != 0 ||
               (size > 0 && std::fwrite(data, 1, size, stream) != size)) {
        return false;
    }
    if (std::fflush(stream) != 0 || (cut && !hh::TruncateStream(stream, length))) return false;
    last.length = length;  // written from the start, and never shorter than it was
    return true;
}

void PreparePicture(QuestionBank& bank, Question& question) {
    // Empty when the temporary directory is unusable: then no picture file.
    if (bank.picturePathStorage.empty()) bank.picturePathStorage = TempFilePath(u"tmp.jpg");
    question.picturePath = nullptr;
    if (bank.picturePathStorage.empty() || !bank.container || !question.pictureName) return;
    const std::u16string name = std::u16string(question.pictureName.get()) + u".j";
    ContainerEntry* entry = FindEntry(*bank.container, name.c_str());
    if (!entry) return;
    // "tmp.jpg" stays open and is overwritten in place, then cut to the new
    // length: emptying a file first costs the file system a discard.
    if (!bank.pictureFile) {
        bank.pictureFile.reset(hh::OpenFileW(bank.picturePathStorage.c_str(), "r+b"));
        if (!bank.pictureFile)
            bank.pictureFile.reset(hh::OpenFileW(bank.picturePathStorage.c_str(), "w+b"));
        if (!bank.pictureFile) return;
        std::setvbuf(bank.pictureFile.get(), nullptr, _IONBF, 0);  // chunks go out whole
        LastPictureLength() = {bank.pictureFile.get(), -1};  // whatever the file holds
    }
    // The container's own stream serves, so the extraction opens nothing.
    if (!entry->stream && bank.container->mainStream)
        entry->stream = bank.container->mainStream.get();
    const ExtractResult extracted = ReadEntryBytes(*entry, &bank.pictureBytes);
    if (entry->stream == bank.container->mainStream.get()) entry->stream = nullptr;
    const bool written =
        RewritePicture(bank.pictureFile.get(), bank.pictureBytes.data(), bank.pictureBytes.size());
    // A picture that could not be written in full is not shown: the file
    // might still hold the previous question's picture.
    if (!written) bank.pictureFile.reset();  // opened afresh next time
    if (written && extracted.written == entry->size) {
        question.picturePath = bank.picturePathStorage.c_str();
        // The page decodes the same bytes from memory rather than reading them back.
        hh::SHImageFileWritten(question.picturePath, bank.pictureBytes.data(),
                               bank.pictureBytes.size(), fileno(bank.pictureFile.get()));
    } else {
        hh::SHImageFileWritten(bank.picturePathStorage.c_str(), nullptr, 0);
    }
}

}  // namespace

Question* NextQuestion(QuestionBank& bank, Mode mode, Question* previous) {
    int first = 0, last = 0;
    DrawRange(bank, &first, &last);
    auto draw = [&](int* t, int* q) {
        *t = first - 1 + std::rand() % (last - first + 1);
        *q = std::rand() % QUESTIONS_PER_TICKET;
    };
    int t = 0, q = 0;
    draw(&t, &q);
    const ModeRow& row = RowOf(mode);
    const bool walks = (row.flags & MODE_WALKS_TICKET) != 0;
    if (previous && walks && previous->number == QUESTIONS_PER_TICKET) return nullptr;
    if ((row.flags & MODE_DRAWS_AT_RANDOM) != 0) {
        const int p = previous ? (previous->ticket - 1) * 100 + (previous->number - 1) : 0;
        auto refused = [&](int tt, int qq) { return tt * 100 + qq == p || !Filled(bank, tt, qq); };
        // Whether any place may be drawn at all; the first one found answers it.
        bool any = false;
        for (int tt = first - 1; tt < last && !any; ++tt) {
            for (int qq = 0; qq < QUESTIONS_PER_TICKET && !any; ++qq) any = !refused(tt, qq);
        }
        if (!any) return nullptr;
        while (refused(t, q)) draw(&t, &q);
    } else if (walks) {
        if (!previous) {
            if (bank.chosenTicket < 1 || bank.chosenTicket > TICKET_COUNT) return nullptr;
            t = bank.chosenTicket - 1;
            q = 0;
        } else {
            if (previous->ticket < 1 || previous->ticket > TICKET_COUNT || previous->number < 0) {
                return nullptr;
            }
            t = previous->ticket - 1;
            q = previous->number;
        }
        while (q < QUESTIONS_PER_TICKET && !Filled(bank, t, q)) ++q;
        if (q >= QUESTIONS_PER_TICKET) return nullptr;
    } else if (mode == MODE_IDLE || !Filled(bank, t, q)) {
        return nullptr;  // no run on the main page; elsewhere the draw as it fell
    }
    Question& chosen = bank.tickets[t].questions[q];
    PreparePicture(bank, chosen);
    return &chosen;
}

void PrepareQuestionPicture(QuestionBank& bank, Question& question) {
    PreparePicture(bank, question);
}

void ShuffleAnswers(Question& question) {
    int n = 0;
    while (n < MAX_ANSWERS && question.answers[n]) ++n;
    if (n == 0) return;
    for (int i = 0; i < 20; ++i) {
        const int a = std::rand() % n;
        const int b = std::rand() % n;
        std::swap(question.answers[a], question.answers[b]);
        if (question.correctAnswer == a + 1) question.correctAnswer = b + 1;
        else if (question.correctAnswer == b + 1) question.correctAnswer = a + 1;
    }
}
