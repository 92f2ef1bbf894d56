#include "exercise/history.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "data/fnv1a.h"
#include "exercise/learner_files.h"
#include "exercise/settings.h"
#include "platform/system.h"

namespace {

constexpr char kMagic[4] = {'V', 'K', 'H', 'S'};
constexpr unsigned kVersion = 1;
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kRecordSize = 24;
constexpr std::uint8_t kKindRun = 1;
constexpr std::uint8_t kKindDay = 2;
// The file is written anew, with what is kept, once it holds this many
// records of a kind: one a day is kept, and the last HISTORY_RUN_LIMIT runs.
constexpr int kDayRecordsBeforeRewrite = 2 * HISTORY_DAY_LIMIT;
constexpr int kRunRecordsBeforeRewrite = HISTORY_RUN_LIMIT + HISTORY_RUN_LIMIT / 10;
// No file the program writes is larger; a larger one is foreign.
constexpr std::size_t kLargestFile =
    kHeaderSize + kRecordSize * (kRunRecordsBeforeRewrite + kDayRecordsBeforeRewrite);

const char16_t* const kRuleTexts[RULE_COUNT] = {
    u"",
    u"Ошибок нет",
    u"Не больше двух ошибок",
    u"Третья ошибка",
    u"Время истекло",
    u"Две ошибки в одном блоке",
    u"Три ошибки в основных вопросах",
    u"Ошибка в дополнительных вопросах",
    u"Дополнительные вопросы решены без ошибок",
    u"Все вопросы пройдены",
};

std::u16string& TestPath() {
    static std::u16string path;
    return path;
}

std::u16string HistoryPath() {
    if (!TestPath().empty()) return TestPath();
    return LearnerFileBesideStatistics(u"vireskal.his");
}

void Put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t Get(const char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(in[i]);
    return value;
}

std::string Header() {
    std::string out(kMagic, 4);
    Put(out, kVersion, 2);
    Put(out, kRecordSize, 2);
    Put(out, 0, 4);
    Put(out, Fnv1a32(out.data(), out.size()), 4);
    return out;
}

std::string Sealed(std::string record) {
    Put(record, Fnv1a32(record.data(), record.size()), 4);
    return record;
}

// One record into the history; false when it does not check out.
bool DecodeRecord(const char* r, History* history, std::vector<LearnedDay>* days, int* runRecords,
                  int* dayRecords) {
    if (Get(r + 20, 4) != Fnv1a32(r, 20)) return false;
    const auto kind = static_cast<std::uint8_t>(r[0]);
    const std::uint64_t time = Get(r + 8, 8);
    if (kind == kKindRun) {
        HistoryRun run;
        run.time = time;
        run.mode = static_cast<std::uint8_t>(r[1]);
        const auto passed = static_cast<std::uint8_t>(r[2]);
        run.rule = static_cast<std::uint8_t>(r[3]);
        run.asked = static_cast<int>(Get(r + 4, 2));
        run.right = static_cast<int>(Get(r + 6, 2));
        run.passMark = static_cast<int>(Get(r + 16, 2));
        run.questions = static_cast<int>(Get(r + 18, 2));
        if (passed > 1 || run.right > run.asked) return false;
        run.passed = passed == 1;
        history->runs.push_back(run);
        ++*runRecords;
        return true;
    }
    if (kind == kKindDay) {
        LearnedDay day;
        day.day = DayOfFileTime(time);
        day.learned = static_cast<int>(Get(r + 16, 2));
        day.total = static_cast<int>(Get(r + 18, 2));
        if (r[1] != 0 || r[2] != 0 || r[3] != 0 || Get(r + 4, 4) != 0 || day.learned > day.total)
            return false;
        days->push_back(day);
        ++*dayRecords;
        return true;
    }
    return false;
}

std::string ReadFile(const std::u16string& path, bool* tooLarge) {
    std::string bytes;
    *tooLarge = false;
    std::FILE* in = path.empty() ? nullptr : hh::OpenRegularFileW(path.c_str(), "rb");
    if (in == nullptr) return bytes;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        bytes.append(chunk, got);
        if (bytes.size() > kLargestFile) {
            *tooLarge = true;
            break;
        }
    }
    std::fclose(in);
    return bytes;
}

// The file at path open and locked for an append: made when missing ("ab"
// never cuts or replaces a file that is there), and still the file at the
// path once the lock is had (another program may have written it anew in
// between, and holds the lock of the old one). -1 when it cannot be had.
int OpenLocked(const std::u16string& path) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (std::FILE* touch = hh::OpenRegularFileW(path.c_str(), "ab")) std::fclose(touch);
        const int file = hh::OpenFileInPlaceW(path.c_str());
        if (file < 0) return -1;
        if (hh::LockFile(file) == 0 && hh::IsFileAtPathW(file, path.c_str())) return file;
        hh::CloseFile(file);  // the lock goes with the descriptor
    }
    return -1;
}

// The learner is told once per process when the history cannot be written.
struct Failure {
    bool told = false;
    std::u16string notice;
};

Failure& HistoryFailure() {
    static Failure failure;
    return failure;
}

void Fail(const std::u16string& path, int error) {
    Failure& f = HistoryFailure();
    if (f.told) return;
    f.told = true;
    f.notice = u"История занятий не сохраняется: " +
               (path.empty() ? std::u16string(u"нет папки для файлов программы")
                             : WriteFailureReason(error != 0 ? error : EIO, path)) +
               u".";
}

// The history file held open between appends, with the bytes it held after
// the last one and what decoding them found: an append that finds the same
// bytes needs no decoding. Another program's append shows as other bytes, a
// file written anew or deleted as another file (or none) at the path.
struct HeldHistory {
    std::u16string path;
    int file = -1;
    hh::FileIdentity id;
    bool known = false;  // bytes and check are the file's as last seen
    std::string bytes;
    std::string read;  // the last read, its room kept for the next
    HistoryCheck check;

    ~HeldHistory() { Close(); }
    void Close() {
        hh::CloseFile(file);
        file = -1;
        known = false;
        std::string().swap(bytes);
        std::string().swap(read);
    }
};

HeldHistory& Held() {
    static HeldHistory held;
    return held;
}

// The held file locked, when it is still at path and path is still where
// the loaded set's history lies: then it is written without the folder's
// lock (a program moving it aside for another set renames it, and the open
// file stays this set's). now is its look.
bool LockHeld(HeldHistory& h, const std::u16string& path, hh::FileIdentity* now) {
    if (h.file < 0 || h.path != path || hh::LockFile(h.file) != 0) return false;
    if (hh::FileIdentityW(path.c_str(), now) && now->SameFile(h.id) && HistoryPath() == path)
        return true;
    hh::UnlockFile(h.file);
    return false;
}

// Adds one record under the file's lock: appended in place to a sound file
// within its limits, otherwise the file written anew, whole, with what it
// keeps and the record (a new file renamed over it, while the old one is
// still locked). A run's record is flushed to the disk; a day's count is
// not (it comes on the answer path; a crash may cost the day its last
// count, noted again at the next change).
bool Append(const std::string& record, bool isRun) {
    HeldHistory& h = Held();
    std::u16string path = HistoryPath();
    hh::FileIdentity now;
    std::optional<LoadedSetFile> setFile;
    if (!LockHeld(h, path, &now)) {
        // Opened by its name, under the folder's lock.
        h.Close();
        setFile.emplace(path);
        path = setFile->Path();
        if (path.empty()) {
            Fail(path, ENOENT);
            return false;
        }
        const int file = OpenLocked(path);
        if (file < 0) {
            Fail(path, errno);
            return false;
        }
        h.file = file;
        h.path = path;
        if (!hh::OpenFileIdentity(file, &h.id)) h.id = hh::FileIdentity{};
        now = h.id;
    }
    const int file = h.file;
    const bool tooLarge = now.size > static_cast<long long>(kLargestFile);
    std::string& bytes = h.read;
    bytes.clear();
    if (!tooLarge && now.size > 0) {
        bytes.resize(static_cast<std::size_t>(now.size));
        const long long got = hh::ReadFileAt(file, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    if (!h.known || bytes != h.bytes) {
        DecodeHistory(bytes, &h.check);
        h.bytes.assign(bytes);
        h.known = true;
    }
    const HistoryCheck& check = h.check;
    const bool sound = !tooLarge && !check.damaged && !check.tornTail;
    const bool full = isRun ? check.runRecords >= kRunRecordsBeforeRewrite
                            : check.dayRecords >= kDayRecordsBeforeRewrite;
    int error = 0;
    bool rewritten = false;
    if (sound && !full) {
        const std::string add = h.bytes.empty() ? Header() + record : record;
        error = hh::WriteFileAt(file, add.data(), add.size(),
                                static_cast<long long>(h.bytes.size()));
        if (error == 0 && isRun) error = hh::FlushFileData(file);
        if (error == 0) {
            // The file holds one sound record more.
            h.bytes += add;
            ++(isRun ? h.check.runRecords : h.check.dayRecords);
        } else {
            h.known = false;
        }
    } else {
        if (!setFile) {
            // A file written anew by its name: under the folder's lock.
            hh::UnlockFile(file);
            h.Close();
            return Append(record, isRun);
        }
        History history = DecodeHistory(h.bytes);
        // Room for the new record within the limits.
        if (isRun && history.runs.size() >= HISTORY_RUN_LIMIT)
            history.runs.erase(history.runs.begin());
        if (!isRun && history.days.size() >= HISTORY_DAY_LIMIT)
            history.days.erase(history.days.begin());
        const std::string whole = EncodeHistory(history).append(record);
        if (!hh::WriteNewFileW(path.c_str(), whole.data(), whole.size()))
            error = errno ? errno : EIO;
        rewritten = true;
    }
    hh::UnlockFile(file);
    if (rewritten || error != 0) h.Close();  // the path names the new file, or may
    if (error != 0) Fail(path, error);
    return error == 0;
}

// The count noted last, and for which file: its name beside the statistics
// (or the test's path) and the set loaded then. A file another program puts
// aside keeps its counts, so the name serves without looking where it lies.
struct Noted {
    bool read = false;
    std::int64_t day = -1;
    int learned = -1;
    int total = -1;
    std::u16string name;
    unsigned set = 0;
};

Noted& LastNoted() {
    static Noted noted;
    return noted;
}

}  // namespace

const char16_t* HistoryRuleText(int rule) {
    return rule > RULE_OTHER && rule < RULE_COUNT ? kRuleTexts[rule] : u"";
}

HistoryRule HistoryRuleOf(const char16_t* text) {
    if (text == nullptr) return RULE_OTHER;
    const std::u16string words(text);
    for (int rule = RULE_OTHER + 1; rule < RULE_COUNT; ++rule)
        if (words == kRuleTexts[rule]) return static_cast<HistoryRule>(rule);
    return RULE_OTHER;
}

History DecodeHistory(const std::string& bytes, HistoryCheck* check) {
    HistoryCheck local;
    HistoryCheck& c = check != nullptr ? *check : local;
    c = HistoryCheck{};
    History history;
    if (bytes.empty()) return history;
    if (bytes.size() < kHeaderSize) {
        c.tornTail = true;  // the first write cut short
        return history;
    }
    if (bytes.compare(0, kHeaderSize, Header()) != 0 || bytes.size() > kLargestFile) {
        c.damaged = true;
        return history;
    }
    const std::size_t records = (bytes.size() - kHeaderSize) / kRecordSize;
    c.tornTail = (bytes.size() - kHeaderSize) % kRecordSize != 0;
    std::vector<LearnedDay> days;
    history.runs.reserve(records);
    days.reserve(records);
    for (std::size_t i = 0; i < records; ++i) {
        const char* r = bytes.data() + kHeaderSize + i * kRecordSize;
        if (DecodeRecord(r, &history, &days, &c.runRecords, &c.dayRecords)) continue;
        if (i + 1 == records && !c.tornTail) {
            c.tornTail = true;  // the last record, written in part
            break;
        }
        c = HistoryCheck{};
        c.damaged = true;
        return History{};
    }
    // One count a day, the day's last in the file; days in order (they are,
    // unless the clock was set back).
    const auto earlier = [](const LearnedDay& a, const LearnedDay& b) { return a.day < b.day; };
    if (!std::is_sorted(days.begin(), days.end(), earlier))
        std::stable_sort(days.begin(), days.end(), earlier);
    for (const LearnedDay& day : days) {
        if (!history.days.empty() && history.days.back().day == day.day) history.days.back() = day;
        else history.days.push_back(day);
    }
    if (history.days.size() > HISTORY_DAY_LIMIT)
        history.days.erase(history.days.begin(), history.days.end() - HISTORY_DAY_LIMIT);
    if (history.runs.size() > HISTORY_RUN_LIMIT)
        history.runs.erase(history.runs.begin(), history.runs.end() - HISTORY_RUN_LIMIT);
    return history;
}

std::string EncodeHistoryRun(const HistoryRun& run) {
    std::string r;
    Put(r, kKindRun, 1);
    Put(r, static_cast<std::uint8_t>(run.mode), 1);
    Put(r, run.passed ? 1 : 0, 1);
    Put(r, static_cast<std::uint8_t>(run.rule), 1);
    const int asked = std::clamp(run.asked, 0, 0xFFFF);
    Put(r, static_cast<std::uint64_t>(asked), 2);
    Put(r, static_cast<std::uint64_t>(std::clamp(run.right, 0, asked)), 2);
    Put(r, run.time, 8);
    Put(r, static_cast<std::uint64_t>(std::clamp(run.passMark, 0, 0xFFFF)), 2);
    Put(r, static_cast<std::uint64_t>(std::clamp(run.questions, 0, 0xFFFF)), 2);
    return Sealed(std::move(r));
}

std::string EncodeLearnedDay(const LearnedDay& day, std::uint64_t time) {
    std::string r;
    Put(r, kKindDay, 1);
    Put(r, 0, 7);
    Put(r, time, 8);
    const int total = std::clamp(day.total, 0, 0xFFFF);
    Put(r, static_cast<std::uint64_t>(std::clamp(day.learned, 0, total)), 2);
    Put(r, static_cast<std::uint64_t>(total), 2);
    return Sealed(std::move(r));
}

std::string EncodeHistory(const History& history) {
    std::string out = Header();
    const std::size_t dayFrom =
        history.days.size() > HISTORY_DAY_LIMIT ? history.days.size() - HISTORY_DAY_LIMIT : 0;
    for (std::size_t i = dayFrom; i < history.days.size(); ++i) {
        const LearnedDay& day = history.days[i];
        out += EncodeLearnedDay(day, static_cast<std::uint64_t>(day.day) * FILE_TIME_UNITS_PER_DAY);
    }
    const std::size_t runFrom =
        history.runs.size() > HISTORY_RUN_LIMIT ? history.runs.size() - HISTORY_RUN_LIMIT : 0;
    for (std::size_t i = runFrom; i < history.runs.size(); ++i)
        out += EncodeHistoryRun(history.runs[i]);
    return out;
}

History LoadHistory() {
    bool tooLarge = false;
    const std::string bytes = ReadFile(HistoryPath(), &tooLarge);
    if (tooLarge) return History{};
    return DecodeHistory(bytes);
}

bool AppendHistoryRun(const HistoryRun& run) { return Append(EncodeHistoryRun(run), true); }

bool AppendLearnedCount(std::uint64_t time, int learned, int total) {
    return Append(EncodeLearnedDay({DayOfFileTime(time), learned, total}, time), false);
}

void NoteLearnedCount(std::uint64_t time, int learned, int total) {
    Noted& noted = LastNoted();
    const std::u16string name =
        TestPath().empty() ? LearnerFileNameBesideStatistics(u"vireskal.his") : TestPath();
    if (!noted.read || noted.name != name || noted.set != LoadedSetSerial()) {
        noted = Noted{};
        noted.read = true;
        noted.name = name;
        noted.set = LoadedSetSerial();
        const History history = LoadHistory();
        if (!history.days.empty()) {
            noted.day = history.days.back().day;
            noted.learned = history.days.back().learned;
            noted.total = history.days.back().total;
        }
    }
    const std::int64_t day = DayOfFileTime(time);
    if (day == noted.day && learned == noted.learned && total == noted.total) return;
    if (!AppendLearnedCount(time, learned, total)) return;
    noted.day = day;
    noted.learned = learned;
    noted.total = total;
}

std::u16string TakeHistoryNotice() {
    std::u16string notice;
    notice.swap(HistoryFailure().notice);
    return notice;
}

void SetHistoryPathForTesting(const char16_t* path) { TestPath() = path ? path : u""; }
