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
// A file that is missing or too short is written whole beside it and renamed
// into place; a short one that held anything is first moved aside to
// "vireskal.cfg.bad" (".bad.2", ".bad.3", ... when that exists) and the
// learner is told where it went. A file that cannot be written is never
// replaced: the counters then live in memory only, and the learner is told
// once per program run.
#include "exercise/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/paths.h"
#include "data/scramble.h"
#include "exercise/app_core.h"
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
    SettingsRecord written{};  // the plain record the file holds
    bool known = false;        // `written` is what the file holds
    bool dirty = false;        // written to since the last flush
    hh::DWORD lastFlush = 0;
    int failure = 0;  // the error of the last failed save, 0 when none
    bool toldFailure = false;
    std::u16string notice;  // for the learner, once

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

std::u16string FolderOf(const std::u16string& path) { return DirectoryOf(path.c_str()).get(); }

void Fail(SettingsFile& s, int error) {
    s.failure = error != 0 ? error : EIO;
    if (s.toldFailure) return;
    s.toldFailure = true;
    std::u16string why;
    switch (s.failure) {
        case EACCES:
        case EPERM:
        case EROFS:
            why = hh::FileSizeW(s.path.c_str()) >= 0
                      ? u"нет права записи в файл " + s.path
                      : u"нет права записи в папку " + FolderOf(s.path);
            break;
        case ENOSPC:
        case EDQUOT:
            why = u"на диске нет места";
            break;
        default:
            why = u"ошибка записи на диск";
            break;
    }
    s.notice = u"Статистика не сохраняется: " + why +
               u".\nОтветы учитываются только до выхода из программы.";
}

// Writes `plain` whole into `to`; false with errno set on failure.
bool WriteWhole(const std::u16string& to, const SettingsRecord& plain) {
    SettingsRecord scrambled = plain;
    ScrambleBytes(BytesOf(scrambled), static_cast<std::int32_t>(SETTINGS_FILE_SIZE), 0);
    std::FILE* out = hh::OpenFileW(to.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(&scrambled, SETTINGS_FILE_SIZE, 1, out) == 1 && std::fflush(out) == 0;
    int error = errno;
    if (ok && hh::FlushFileData(fileno(out)) != 0) {
        ok = false;
        error = errno;
    }
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    return ok;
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

// Opens the file for saves in place; `plain` is what it holds.
void OpenInPlace(SettingsFile& s, const SettingsRecord& plain) {
    s.file = hh::OpenFileInPlaceW(s.path.c_str());
    if (s.file < 0) return;
    s.written = plain;
    s.known = true;
    s.failure = 0;
}

// Creates the file with `record`, written aside and renamed into place. A
// file there of `oldSize` bytes (> 0) is moved aside first.
void CreateFile(SettingsFile& s, const SettingsRecord& record, long long oldSize) {
    const std::u16string fresh = s.path + u".new";
    if (oldSize >= 0) {
        // Never replace a file the learner has made read-only.
        const int probe = hh::OpenFileInPlaceW(s.path.c_str());
        if (probe < 0) {
            Fail(s, errno);
            return;
        }
        hh::CloseFile(probe);
    }
    if (!WriteWhole(fresh, record)) {
        const int error = errno;
        hh::DeleteFileW(fresh.c_str());
        Fail(s, error);
        return;
    }
    std::u16string bad;
    if (oldSize > 0) {
        bad = FreeBadName(s.path);
        if (!hh::ReplaceFileW(s.path.c_str(), bad.c_str())) {
            const int error = errno;
            hh::DeleteFileW(fresh.c_str());
            Fail(s, error);
            return;
        }
    }
    if (!hh::ReplaceFileW(fresh.c_str(), s.path.c_str())) {
        const int error = errno;
        hh::DeleteFileW(fresh.c_str());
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

}  // namespace

void SetSettingsPathForTesting(const char16_t* path) { TestPath() = path ? path : u""; }

void CountAnswer(QuestionStat& stat, bool right) {
    if (stat.askedCount < COUNTER_MAX) ++stat.askedCount;
    if (right && stat.correctCount < COUNTER_MAX) ++stat.correctCount;
}

void SaveSettingsRecord(SettingsRecord& record) {
    const std::u16string& path = SettingsPath();
    if (path.empty()) return;
    SettingsFile& s = StateFor(path);
    if (s.file < 0) {
        // Not open yet (the load could not open it): try again, creating a
        // missing file; a file of the wrong size is left to the next load.
        const long long size = hh::FileSizeW(path.c_str());
        if (size < 0) {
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
        s.known = false;
    }
    // The bytes that differ from what the file holds.
    const std::uint8_t* now = BytesOf(record);
    std::size_t first = 0, end = SETTINGS_FILE_SIZE;
    if (s.known) {
        const std::uint8_t* old = BytesOf(s.written);
        while (first < end && now[first] == old[first]) ++first;
        if (first == end) return;
        while (now[end - 1] == old[end - 1]) --end;
    }
    std::uint8_t bytes[SETTINGS_FILE_SIZE];
    const std::size_t n = end - first;
    std::memcpy(bytes, now + first, n);
    ScrambleBytes(bytes, static_cast<std::int32_t>(n), static_cast<std::int32_t>(first));
    const int error = hh::WriteFileAt(s.file, bytes, n, static_cast<long long>(first));
    if (error != 0) {
        s.known = false;
        Fail(s, error);
        return;
    }
    std::memcpy(BytesOf(s.written) + first, now + first, n);
    if (!s.dirty) s.lastFlush = hh::GetTickCount();
    s.known = true;
    s.dirty = true;
    s.failure = 0;
}

void LoadSettingsRecord(SettingsRecord& record) {
    std::memset(&record, 0, sizeof record);
    const std::u16string& path = SettingsPath();
    if (path.empty()) return;
    SettingsFile& s = StateFor(path);
    s.Reset();
    std::FILE* in = hh::OpenFileW(path.c_str(), "rb");
    const std::size_t got = in ? std::fread(&record, 1, SETTINGS_FILE_SIZE, in) : 0;
    if (in) std::fclose(in);
    if (got == SETTINGS_FILE_SIZE) {
        ScrambleBytes(BytesOf(record), static_cast<std::int32_t>(SETTINGS_FILE_SIZE), 0);
        OpenInPlace(s, record);  // a read-only file is told of at the first save
        return;
    }
    std::memset(&record, 0, sizeof record);
    record.installRandom = std::rand();
    record.createdTime = GetNowFileTime();
    CreateFile(s, record, hh::FileSizeW(path.c_str()));
}

void LoadSettings(AppCore& app) { LoadSettingsRecord(app.settings); }

void SaveSettings(AppCore& app) { SaveSettingsRecord(app.settings); }

void FlushSettings() {
    SettingsFile& s = State();
    if (s.file < 0 || !s.dirty) return;
    s.dirty = false;
    s.lastFlush = hh::GetTickCount();
    const int error = hh::FlushFileData(s.file);
    if (error != 0) Fail(s, error);
}

void FlushSettingsIfDue() {
    const SettingsFile& s = State();
    if (s.dirty && hh::GetTickCount() - s.lastFlush >= FLUSH_PERIOD_MS) FlushSettings();
}

std::u16string TakeSettingsNotice() {
    std::u16string notice;
    notice.swap(State().notice);
    return notice;
}

bool SettingsSaved() {
    const SettingsFile& s = State();
    return s.file >= 0 && s.failure == 0;
}
