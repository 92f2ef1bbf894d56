// The favourites: questions the learner marked, kept in "vireskal.fav"
// beside the statistics file, and the list run over them in ticket order.
//
// The file's payload (exercise/practice_files.h gives the frame, letters
// "VKFV", version 1): 100 bytes, one bit per entry (ticket - 1) * 20 +
// (question - 1), entry e in bit e % 8 of byte e / 8. A file that does not
// check out is no file: no question is marked. A mark is changed under the
// file's lock (UpdateCheckedFile).
#include <string>

#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/list_run.h"
#include "exercise/practice_files.h"
#include "exercise/study_modes.h"
#include "ui/full_screen.h"

namespace {

std::u16string FavouritesPath() { return PracticeFilePath(u"vireskal.fav"); }

int EntryOf(const Question& q) {
    if (q.ticket < 1 || q.ticket > TICKET_COUNT || q.number < 1 || q.number > QUESTIONS_PER_TICKET)
        return -1;
    return EntryIndex(q.ticket, q.number);
}

}  // namespace

Favourites ParseFavourites(const std::string& payload) {
    Favourites marks{};
    if (payload.size() != kFavouritesPayload) return marks;
    for (std::size_t e = 0; e < marks.size(); ++e)
        marks[e] = (static_cast<std::uint8_t>(payload[e / 8]) >> (e % 8) & 1) != 0;
    return marks;
}

Favourites LoadFavourites() {
    std::string payload;
    if (!ReadCheckedFile(FavouritesPath(), kFavouritesMagic, kFavouritesVersion, kFavouritesPayload,
                         &payload))
        return {};
    return ParseFavourites(payload);
}

bool IsFavourite(const Question& q) {
    const int entry = EntryOf(q);
    return entry >= 0 && LoadFavourites()[static_cast<std::size_t>(entry)];
}

void ToggleFavourite(AppCore& app) {
    const int entry = app.currentQuestion != nullptr ? EntryOf(*app.currentQuestion) : -1;
    if (entry < 0 || !IsRunMode(app.run.mode)) {
        ShowModalBox(MainWindowOf(app),
                     u"Отметить можно вопрос, который сейчас на экране: клавишей F или командой "
                     u"«Отметить вопрос» меню «Практика».",
                     u"Вирескален", hh::MB_OK);
        return;
    }
    // Changed under the file's lock: marks another copy of the program made
    // meanwhile stay.
    const std::size_t e = static_cast<std::size_t>(entry);
    UpdateCheckedFile(FavouritesPath(), kFavouritesMagic, kFavouritesVersion, kFavouritesPayload,
                      [e](std::string& payload) {
                          payload[e / 8] = static_cast<char>(payload[e / 8] ^ (1 << (e % 8)));
                          return true;
                      });
    RedrawRunQuestion(app);
}

void StartFavourites(AppCore& app) {
    const Favourites marks = LoadFavourites();
    std::vector<int> entries;
    for (int entry : FilledEntries(*app.bank))
        if (marks[static_cast<std::size_t>(entry)]) entries.push_back(entry);
    if (entries.empty()) {
        ShowModalBox(MainWindowOf(app),
                     u"В избранном пока нет вопросов. Отметить вопрос можно клавишей F или "
                     u"командой «Отметить вопрос» меню «Практика».",
                     u"Вирескален", hh::MB_OK);
        LeaveRun(app);
        return;
    }
    BeginListRun(app, std::move(entries), 0);
}
