// The practice modes that follow the learner's own answers: the repetition
// on a schedule, the hardest questions, the favourites and the weak rule
// points, with the files they keep beside the statistics file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

struct AppCore;
struct Question;
struct QuestionBank;
struct SettingsRecord;

// --- The repetition schedule ("vireskal.rep", exercise/spaced_review.cpp) ---
// Every answered question sits in a box; box k is asked again
// kScheduleDays[k - 1] days after the answer that put it there. A first
// answer, right or wrong, puts the question into box 1; later a wrong one
// puts it back into box 1 and a right one given when it is due moves it up
// a box; a right answer in the last box takes it off the schedule. A right
// answer before the question is due changes nothing, so the repeated answer
// after a hint does not count as a repetition.
inline constexpr int kScheduleDays[5] = {1, 3, 7, 14, 30};
inline constexpr int kScheduleDone = 6;  // the box of a question off the schedule

struct ScheduleSlot {
    std::uint8_t box = 0;  // 0: never answered; 1..5; kScheduleDone
    std::int64_t due = 0;  // the day (TodayNumber) it is asked again
    bool operator==(const ScheduleSlot&) const = default;
};
using Schedule = std::array<ScheduleSlot, 800>;

inline constexpr char kScheduleMagic[4] = {'V', 'K', 'R', 'P'};
inline constexpr unsigned kScheduleVersion = 1;
inline constexpr std::size_t kScheduleMaxPayload = 5 * 800;  // the payload's one size
// The schedule of a file's payload; empty for one that does not check out.
Schedule ParseSchedule(const std::string& payload);
std::string EncodeSchedule(const Schedule& schedule);
// The schedule from its file; a missing or damaged file reads as empty.
Schedule LoadSchedule();
// One answer on day today, applied to the question's slot.
void ScheduleAnswer(ScheduleSlot& slot, bool right, std::int64_t today);
// Called for every counted answer in any mode: the file follows.
void NoteScheduledAnswer(int entry, bool right);
// The bank's entries due on today, most overdue first (then ticket order).
std::vector<int> DueEntries(const QuestionBank& bank, const Schedule& schedule, std::int64_t today);
inline constexpr std::size_t kSpacedSessionSize = 20;

void StartSpacedReview(AppCore& app);

// --- The hardest questions (exercise/hardest.cpp) ---------------------------
// The twenty with the lowest share of right answers among those asked at
// least twice; ties: more often asked first, then ticket order.
std::vector<int> HardestEntries(const QuestionBank& bank, const SettingsRecord& settings);
void StartHardest(AppCore& app);

// --- The favourites ("vireskal.fav", exercise/favourites.cpp) ----------------
using Favourites = std::array<bool, 800>;
inline constexpr char kFavouritesMagic[4] = {'V', 'K', 'F', 'V'};
inline constexpr unsigned kFavouritesVersion = 1;
inline constexpr std::size_t kFavouritesPayload = 800 / 8;
// The marks of a file's payload; none for one that does not check out.
Favourites ParseFavourites(const std::string& payload);
Favourites LoadFavourites();
// Whether the question (a place of the bank) is marked.
bool IsFavourite(const Question& q);
// The mark of the question on screen, set or cleared; the header follows.
// With no question on screen a box says how marking works.
void ToggleFavourite(AppCore& app);
void StartFavourites(AppCore& app);

// --- The weak rule points (exercise/weak_points.cpp) -------------------------
// The rule points a hint cites, as the page names them: "Пункт 8.1" (from
// "п. 8.1", "пп. 8.1 и 8.2", "Пункт 8.1", "пунктом 8.1"), "Знак 3.13",
// "Разметка 1.14.1"; each once, in the order of the text.
std::vector<std::u16string> CitedPoints(const hh::WCHAR* hint);

// A group of questions on the weak points page.
struct WeakGroup {
    std::u16string name;
    std::vector<int> entries;  // ticket order
    std::size_t mistakes = 0;  // wrong answers to its questions
    std::size_t answers = 0;   // all answers to them
};
struct WeakPoints {
    std::vector<WeakGroup> points;   // cited rule points with mistakes, most first
    std::vector<WeakGroup> uncited;  // by topic, questions whose hints cite nothing
};
WeakPoints FindWeakPoints(AppCore& app);

void OpenWeakPoints(AppCore& app);
bool OnWeakPointsPageMessage(AppCore& app, hh::UINT message, hh::WPARAM wParam);
void EndWeakPointRun(AppCore& app);
