// The settings and statistics file "vireskal.cfg".
//
// The file is read once; from then on a descriptor stays open on it (on its
// target, when it is a symbolic link) and a save writes only the bytes that
// differ from what the file already holds, in place. An answer changes one
// question's four bytes, so a save is one positioned write that never
// changes the file's size: whatever happens to the process, the file keeps
// its 3224 bytes, each question's old counters or its new ones. The data is
// flushed to the disk at the end of a run, at exit and from the clock every
// few seconds, never on the answer path.
//
// Two programs may use one file at once. A save takes a lock on the file,
// reads what it holds now and adds to it what this run changed since its
// last save, so answers of both are counted; the run's copy then follows
// the file. A file deleted or replaced under a run is noticed at the next
// save: the save goes to the file now at the path (created when missing);
// but a file that a program starting on another question set put aside
// (MatchLearnerFilesToSet) keeps the answers of its own set.
//
// A file that is missing or too short is written whole beside it and renamed
// into place; a short one that held anything is first moved aside to
// "vireskal.cfg.bad" (".bad.2", ".bad.3", ... when that exists) and the
// learner is told where it went. A file that cannot be written is never
// replaced: the counters then live in memory only, and the learner is told
// once per program run.
#include "exercise/settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/paths.h"
#include "data/scramble.h"
#include "exercise/app_core.h"
#include "exercise/history.h"
#include "exercise/learner_files.h"
#include "exercise/marathon.h"
#include "platform/system.h"
#include "ui/run_clock.h"

namespace {

constexpr std::int16_t COUNTER_MAX = 32767;
constexpr hh::DWORD FLUSH_PERIOD_MS = 5000;

std::u16string& TestPath() {
    static std::u16string path;
    return path;
}

// The file beside the executable, or in the learner's data folder when the
// program is installed; neither changes while it runs, so the path is
// formed once.
const std::u16string& ProgramSettingsPath() {
    static const std::u16string path = LearnerFilePath(u"vireskal.cfg");
    return path;
}

const std::u16string& SettingsPath() {
    return TestPath().empty() ? ProgramSettingsPath() : TestPath();
}

std::uint8_t* BytesOf(SettingsRecord& record) { return reinterpret_cast<std::uint8_t*>(&record); }

// The open file and what it holds.
struct SettingsFile {
    std::u16string path;       // the file this state belongs to
    int file = -1;             // open for writing in place, or -1
    hh::FileIdentity id;       // of file: while it is open, no other file has it
    SettingsRecord written{};  // the plain record the file holds
    bool known = false;        // `written` is what the file holds
    bool dirty = false;        // written to since the last flush
    hh::DWORD lastFlush = 0;
    int failure = 0;  // the error of the last failed save, 0 when none
    bool toldFailure = false;
    std::u16string notice;  // for the learner, once
    // Where the loaded set's file goes when a program on another set puts
    // it aside; empty when the set is not known.
    std::u16string keptAside;

    ~SettingsFile() { Reset(); }

    void Reset() {
        if (file >= 0) {
            if (dirty) hh::FlushFileData(file);
            hh::CloseFile(file);
        }
        file = -1;
        known = false;
        dirty = false;
    }
};

SettingsFile& State() {
    static SettingsFile state;
    return state;
}

// The state of the current path; a new path starts afresh.
SettingsFile& StateFor(const std::u16string& path) {
    SettingsFile& s = State();
    if (s.path != path) {
        s.Reset();
        s.path = path;
        s.failure = 0;
    }
    return s;
}

void Fail(SettingsFile& s, int error) {
    s.failure = error != 0 ? error : EIO;
    if (s.toldFailure) return;
    s.toldFailure = true;
    const std::u16string why =
        s.path.empty() ? u"нет папки для файлов программы" : WriteFailureReason(s.failure, s.path);
    s.notice = u"Статистика не сохраняется: " + why +
               u".\nОтветы учитываются только до выхода из программы.";
}

std::array<std::uint8_t, SETTINGS_FILE_SIZE> ScrambledOf(const SettingsRecord& plain) {
    std::array<std::uint8_t, SETTINGS_FILE_SIZE> bytes;
    std::memcpy(bytes.data(), &plain, SETTINGS_FILE_SIZE);
    ScrambleBytes(bytes.data(), static_cast<std::int32_t>(SETTINGS_FILE_SIZE), 0);
    return bytes;
}

// A name beside the file that is not taken: ".bad", then ".bad.2", ...
std::u16string FreeBadName(const std::u16string& path) {
    std::u16string name = path + u".bad";
    for (int n = 2; hh::FileSizeW(name.c_str()) >= 0; ++n) {
        const std::string digits = std::to_string(n);
        name = path + u".bad." + std::u16string(digits.begin(), digits.end());
    }
    return name;
}

// The open file's identity, for the look at its path before each save.
void NoteIdentity(SettingsFile& s) {
    if (!hh::OpenFileIdentity(s.file, &s.id)) s.id = hh::FileIdentity{};
}

// Whether path names the open file (one look: it is held open, so a file
// that replaced it has another identity).
bool IsOpenFileAt(const SettingsFile& s, const std::u16string& path) {
    hh::FileIdentity now;
    return hh::FileIdentityW(path.c_str(), &now) && now.SameFile(s.id);
}

// Opens the file for saves in place; `plain` is what it holds.
void OpenInPlace(SettingsFile& s, const SettingsRecord& plain) {
    s.file = hh::OpenFileInPlaceW(s.path.c_str());
    s.written = plain;
    if (s.file < 0) return;
    NoteIdentity(s);
    s.known = true;
    s.failure = 0;
}

// Creates the file with `record`, written whole beside it and renamed into
// place. A file there of `oldSize` bytes (> 0) is moved aside first.
void CreateFile(SettingsFile& s, const SettingsRecord& record, long long oldSize) {
    s.written = record;
    if (oldSize >= 0) {
        // Never replace a file the learner has made read-only.
        const int probe = hh::OpenFileInPlaceW(s.path.c_str());
        if (probe < 0) {
            Fail(s, errno);
            return;
        }
        hh::CloseFile(probe);
    }
    std::u16string bad;
    if (oldSize > 0) {
        bad = FreeBadName(s.path);
        if (!hh::ReplaceFileW(s.path.c_str(), bad.c_str())) {
            Fail(s, errno);
            return;
        }
    }
    const auto bytes = ScrambledOf(record);
    if (!hh::WriteNewFileW(s.path.c_str(), bytes.data(), bytes.size())) {
        const int error = errno;
        if (!bad.empty()) hh::ReplaceFileW(bad.c_str(), s.path.c_str());
        Fail(s, error);
        return;
    }
    if (!bad.empty()) {
        s.notice = u"Файл статистики повреждён, прочитать его нельзя.\nОн сохранён как " + bad +
                   u", статистика начата заново.";
    }
    OpenInPlace(s, record);
}

// Each counter of `to` as the file has it now plus this run's change since
// the last save, within 0..COUNTER_MAX. Over plain arrays of the counters,
// so that the compiler runs it on vectors.
void MergeCounters(const SettingsRecord& there, const SettingsRecord& mine,
                   const SettingsRecord& before, SettingsRecord& to) {
    constexpr std::size_t n = 2 * QUESTION_STAT_COUNT;  // two counters a question
    std::int16_t a[n], b[n], c[n], out[n];
    std::memcpy(a, there.questionStats, sizeof a);
    std::memcpy(b, mine.questionStats, sizeof b);
    std::memcpy(c, before.questionStats, sizeof c);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t v = std::int32_t{a[i]} + b[i] - c[i];
        out[i] = static_cast<std::int16_t>(v < 0 ? 0 : v > COUNTER_MAX ? COUNTER_MAX : v);
    }
    std::memcpy(to.questionStats, out, sizeof out);
}

// The first byte at which a and b differ, or size; eight bytes at a time.
std::size_t FirstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < size && a[i] == b[i]) ++i;
    return i;
}

// One past the last byte at which a and b differ (they differ somewhere).
std::size_t EndOfDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    std::size_t end = size;
    for (; end >= 8; end -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + end - 8, 8);
        std::memcpy(&y, b + end - 8, 8);
        if (x != y) break;
    }
    while (end > 0 && a[end - 1] == b[end - 1]) --end;
    return end;
}

// Under the file's lock: what the file holds now, plus what `record` changed
// since the last save (or, with reset, the statistics cleared), written back
// where it differs. `record` and the run's copy follow the result.
int SaveMerged(SettingsFile& s, SettingsRecord& record, bool reset) {
    if (const int error = hh::LockFile(s.file); error != 0) return error;
    SettingsRecord now{};
    std::uint8_t* held = BytesOf(now);
    const long long got = hh::ReadFileAt(s.file, held, SETTINGS_FILE_SIZE, 0);
    if (got < 0) {
        const int error = errno;
        hh::UnlockFile(s.file);
        return error;
    }
    // The run's own bytes outside the counters; each counter as the file has
    // it now, plus this run's change.
    SettingsRecord merged = record;
    const bool whole = got == static_cast<long long>(SETTINGS_FILE_SIZE);
    if (whole) {
        ScrambleBytes(held, static_cast<std::int32_t>(SETTINGS_FILE_SIZE), 0);
        if (reset) std::memset(merged.questionStats, 0, sizeof merged.questionStats);
        else MergeCounters(now, record, s.written, merged);
    } else if (reset) {
        std::memset(merged.questionStats, 0, sizeof merged.questionStats);
    }
    // A file cut short under the run is written whole again; else the bytes
    // that differ from what it holds.
    const std::uint8_t* want = BytesOf(merged);
    std::size_t first = 0, end = SETTINGS_FILE_SIZE;
    if (whole) {
        first = FirstDifference(want, held, end);
        end = first == end ? first : EndOfDifference(want, held, end);
    }
    int error = 0;
    if (first < end) {
        std::uint8_t bytes[SETTINGS_FILE_SIZE];
        const std::size_t n = end - first;
        std::memcpy(bytes, want + first, n);
        ScrambleBytes(bytes, static_cast<std::int32_t>(n), static_cast<std::int32_t>(first));
        error = hh::WriteFileAt(s.file, bytes, n, static_cast<long long>(first));
    }
    hh::UnlockFile(s.file);
    if (error != 0) return error;
    if (first < end) {
        if (!s.dirty) s.lastFlush = hh::GetTickCount();
        s.dirty = true;
    }
    record = merged;
    s.written = merged;
    s.known = true;
    return 0;
}

void Save(SettingsRecord& record, bool reset) {
    const std::u16string& path = SettingsPath();
    SettingsFile& s = StateFor(path);
    if (path.empty()) {
        Fail(s, ENOENT);
        return;
    }
    // A program that loaded another question set may have put this set's
    // file aside: the answers go on into it there, never into the other
    // set's. (Asked after the path, as files move from the path to there.)
    if (s.file >= 0 && !IsOpenFileAt(s, path) &&
        (s.keptAside.empty() || !IsOpenFileAt(s, s.keptAside))) {
        // Deleted or replaced under the run: the save goes to the file now there.
        if (s.dirty) hh::FlushFileData(s.file);
        hh::CloseFile(s.file);
        s.file = -1;
        s.dirty = false;
    }
    if (s.file < 0) {
        // Not open (the load could not open it, or it went): try again,
        // creating a missing file; a file of the wrong size is left to the
        // next load.
        const long long size = hh::FileSizeW(path.c_str());
        if (size < 0) {
            if (reset) std::memset(record.questionStats, 0, sizeof record.questionStats);
            CreateFile(s, record, -1);
            return;
        }
        if (size < static_cast<long long>(SETTINGS_FILE_SIZE)) {
            Fail(s, s.failure);
            return;
        }
        s.file = hh::OpenFileInPlaceW(path.c_str());
        if (s.file < 0) {
            Fail(s, errno);
            return;
        }
        NoteIdentity(s);
    }
    if (const int error = SaveMerged(s, record, reset); error != 0) {
        Fail(s, error);
        return;
    }
    s.failure = 0;
}

}  // namespace

void SetSettingsPathForTesting(const char16_t* path) { TestPath() = path ? path : u""; }

void CountAnswer(QuestionStat& stat, bool right) {
    if (stat.askedCount < COUNTER_MAX) ++stat.askedCount;
    if (right && stat.correctCount < COUNTER_MAX) ++stat.correctCount;
}

void SaveSettingsRecord(SettingsRecord& record) { Save(record, false); }

void ResetStatisticsRecord(SettingsRecord& record) { Save(record, true); }

void LoadSettingsRecord(SettingsRecord& record) {
    std::memset(&record, 0, sizeof record);
    const std::u16string& path = SettingsPath();
    SettingsFile& s = StateFor(path);
    s.Reset();
    s.keptAside.clear();
    if (path.empty()) {
        Fail(s, ENOENT);
        return;
    }
    // Read through the descriptor the saves use, under its lock, so that a
    // save of another run is seen whole or not at all.
    std::size_t got = 0;
    const int file = hh::OpenFileInPlaceW(path.c_str());
    if (file >= 0) {
        hh::LockFile(file);
        const long long n = hh::ReadFileAt(file, &record, SETTINGS_FILE_SIZE, 0);
        hh::UnlockFile(file);
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
    } else if (std::FILE* in = hh::OpenRegularFileW(path.c_str(), "rb")) {
        got = std::fread(&record, 1, SETTINGS_FILE_SIZE, in);
        std::fclose(in);
    }
    if (got == SETTINGS_FILE_SIZE) {
        ScrambleBytes(BytesOf(record), static_cast<std::int32_t>(SETTINGS_FILE_SIZE), 0);
        s.written = record;
        s.file = file;  // a read-only file is told of at the first save
        if (file >= 0) NoteIdentity(s);
        s.known = file >= 0;
        return;
    }
    hh::CloseFile(file);
    std::memset(&record, 0, sizeof record);
    record.installRandom = std::rand();
    record.createdTime = GetNowFileTime();
    CreateFile(s, record, hh::FileSizeW(path.c_str()));
}

void LoadSettingsOfSet(SettingsRecord& record, const QuestionSetId* id,
                       const std::function<std::uint64_t()>& fieldsDigest) {
    // The statistics of another question set are put aside before any is
    // read; the folder stays locked until the file is open, so that no
    // program starting on another set moves the files between the two.
    LearnerFolderLock folder;
    std::u16string keptAside;
    if (id != nullptr) {
        folder = MatchLearnerFilesToSet(SettingsPath(), *id, fieldsDigest);
        if (!SettingsPath().empty()) keptAside = KeptAsidePath(SettingsPath(), id->digest, u".cfg");
    }
    LoadSettingsRecord(record);
    State().keptAside = keptAside;
    NoteLoadedSet(SettingsPath(), id);
}

void LoadSettings(AppCore& app) {
    if (app.integrityFailed || !app.bank) {
        LoadSettingsOfSet(app.settings, nullptr);
        return;
    }
    const QuestionBank& bank = *app.bank;
    const QuestionSetId id = IdentifyQuestionSet(*app.bank);
    LoadSettingsOfSet(app.settings, &id, [&bank] { return FieldsDigest(bank); });
}

void SaveSettings(AppCore& app) { SaveSettingsRecord(app.settings); }

void ResetStatistics(AppCore& app) { ResetStatisticsRecord(app.settings); }

std::u16string LearnerFileNameBesideStatistics(const hh::WCHAR* name) {
    const std::u16string& path = SettingsPath();
    if (path.empty()) return {};
    return std::u16string(DirectoryOf(path.c_str()).get()) + name;
}

std::u16string LearnerFileBesideStatistics(const hh::WCHAR* name) {
    // The loaded set's own files are found where another program put them.
    const std::u16string named = LearnerFileNameBesideStatistics(name);
    return named.empty() ? named : LoadedSetFilePath(named);
}

void FlushSettings() {
    FlushMarathon();
    SettingsFile& s = State();
    if (s.file < 0 || !s.dirty) return;
    s.dirty = false;
    s.lastFlush = hh::GetTickCount();
    const int error = hh::FlushFileData(s.file);
    if (error != 0) Fail(s, error);
}

void FlushSettingsIfDue() {
    // The period runs from the first save after a flush: later saves do not
    // put the flush off.
    if (MarathonFlushDue(FLUSH_PERIOD_MS)) FlushMarathon();
    const SettingsFile& s = State();
    if (s.dirty && hh::GetTickCount() - s.lastFlush >= FLUSH_PERIOD_MS) FlushSettings();
}

std::u16string TakeSettingsNotice() {
    std::u16string notice;
    notice.swap(State().notice);
    for (const std::u16string& more : {TakeMarathonNotice(), TakeHistoryNotice()})
        if (!more.empty()) notice += (notice.empty() ? u"" : u"\n\n") + more;
    return notice;
}

bool SettingsSaved() {
    const SettingsFile& s = State();
    return s.file >= 0 && s.failure == 0;
}
