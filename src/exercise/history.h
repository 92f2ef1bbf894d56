// The learner's history, "vireskal.his" beside the statistics file: every
// finished exam and list run (when, the mode, questions asked and answered
// right, passed or not, the rule that decided), and the number of learned
// questions as it stood at the end of a day.
//
// The file is a header and fixed-size records, appended one at a time
// under the file's lock. Little-endian:
//   header, 16 bytes
//     0  4  "VKHS"
//     4  2  version, 1
//     6  2  the record size, 24
//     8  4  0
//     12 4  FNV-1a (32 bits) of bytes 0..11
//   record, 24 bytes
//     0  1  kind: 1 a finished run, 2 the learned count of a day
//     1  1  run: the mode; day: 0
//     2  1  run: 1 passed, 0 not; day: 0
//     3  1  run: the deciding rule (HistoryRule); day: 0
//     4  2  run: questions asked; day: 0
//     6  2  run: answered right (at most asked); day: 0
//     8  8  file time (local) of the run's end or of the count
//     16 2  run: the pass mark (right answers needed of the ticket's
//           questions; 0 for a list run); day: the learned questions
//     18 2  run: the ticket's questions (a list run's: the list's);
//           day: the questions of the set
//     20 4  FNV-1a of bytes 0..19
// A last record cut short or failing its check is what a write cut off by a
// crash leaves: it is dropped. Any other damage, a foreign header or a file
// larger than any the program writes reads as no history, and the next
// write starts the file afresh. Reading keeps the last HISTORY_RUN_LIMIT
// runs and the last count of each of the last HISTORY_DAY_LIMIT days; once
// the file holds a tenth more runs, or twice the days' records, or a torn
// record, the next write puts down, whole, what reading keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int HISTORY_RUN_LIMIT = 1000;
constexpr int HISTORY_DAY_LIMIT = 366;
constexpr std::uint64_t FILE_TIME_UNITS_PER_DAY = 864000000000ull;

// The rule that decided a run.
enum HistoryRule : std::uint8_t {
    RULE_OTHER = 0,
    RULE_NO_MISTAKES = 1,       // "Ошибок нет"
    RULE_AT_MOST_TWO = 2,       // "Не больше двух ошибок"
    RULE_THIRD_MISTAKE = 3,     // "Третья ошибка"
    RULE_TIME_UP = 4,           // "Время истекло"
    RULE_TWO_IN_BLOCK = 5,      // "Две ошибки в одном блоке"
    RULE_THREE_MAIN = 6,        // "Три ошибки в основных вопросах"
    RULE_ADDITIONAL_WRONG = 7,  // "Ошибка в дополнительных вопросах"
    RULE_ADDITIONAL_RIGHT = 8,  // "Дополнительные вопросы решены без ошибок"
    RULE_LIST_DONE = 9,  // "Все вопросы пройдены"
    RULE_COUNT = 10,
};
// The rule's words; "" for RULE_OTHER and unknown codes.
const char16_t* HistoryRuleText(int rule);
// The code of a rule's words; RULE_OTHER for words of no rule here.
HistoryRule HistoryRuleOf(const char16_t* text);

struct HistoryRun {
    std::uint64_t time = 0;  // file time of the end
    int mode = 0;
    int asked = 0;
    int right = 0;
    bool passed = false;
    int rule = RULE_OTHER;
    int passMark = 0;   // right answers needed, of the ticket's questions (list runs: 0)
    int questions = 0;  // the ticket's questions (20 in a full set), or the list's
};

struct LearnedDay {
    std::int64_t day = 0;  // file time / FILE_TIME_UNITS_PER_DAY
    int learned = 0;
    int total = 0;
};

struct History {
    std::vector<HistoryRun> runs;  // oldest first
    std::vector<LearnedDay> days;  // one per day, the day's last count, oldest first
};

inline std::int64_t DayOfFileTime(std::uint64_t fileTime) {
    return static_cast<std::int64_t>(fileTime / FILE_TIME_UNITS_PER_DAY);
}

// What decoding found besides the history.
struct HistoryCheck {
    bool damaged = false;   // read as no history
    bool tornTail = false;  // a last record dropped
    int runRecords = 0;     // run records in the file, before the last ones are kept
    int dayRecords = 0;     // day records in the file, before one per day is kept
};
// The file's bytes as the history they hold (empty bytes: an empty history).
History DecodeHistory(const std::string& bytes, HistoryCheck* check = nullptr);
// A whole file holding the history: its last HISTORY_RUN_LIMIT runs and
// HISTORY_DAY_LIMIT days, the days first.
std::string EncodeHistory(const History& history);
// One record's bytes.
std::string EncodeHistoryRun(const HistoryRun& run);
std::string EncodeLearnedDay(const LearnedDay& day, std::uint64_t time);

// The history in the file; none when it is missing or damaged.
History LoadHistory();
// Adds a run, or today's learned count, to the file; false when it could
// not be written (the history is not worth a message box: nothing else is
// lost).
bool AppendHistoryRun(const HistoryRun& run);
bool AppendLearnedCount(std::uint64_t time, int learned, int total);
// Notes the learned count at time when it differs from the last one this
// process noted or read for the same day.
void NoteLearnedCount(std::uint64_t time, int learned, int total);

// Once the history could not be written: a message for the learner, once
// per process; empty otherwise.
std::u16string TakeHistoryNotice();

// For tests: the history file's path (null: back to the default).
void SetHistoryPathForTesting(const char16_t* path);
