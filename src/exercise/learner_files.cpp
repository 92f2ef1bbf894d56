// The learner's files beside the statistics file: failure texts and the
// question set they belong to.
#include "exercise/learner_files.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <iterator>

#include "core/paths.h"
#include "core/question_set_name.h"
#include "data/fnv1a.h"
#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/settings.h"
#include "pages/pages.h"
#include "platform/window.h"
#include "platform/system.h"
#include "ui/full_screen.h"

namespace {

constexpr char kSetMagic[4] = {'V', 'K', 'S', 'S'};
// Version 1 held the digest of the questions' fields (FieldsDigest); version
// 2 holds the question file's (QuestionBank::questionFileDigest).
constexpr unsigned kSetVersion = 2;
constexpr unsigned kFieldsDigestVersion = 1;
constexpr std::size_t kSetNameMax = 255;
constexpr std::size_t kSetFileMax = 8 + kSetNameMax + 8 + 4;

struct Fnv64 {
    std::uint64_t hash = 14695981039346656037ull;
    void Byte(std::uint8_t b) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    void Number(std::uint32_t n) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    // A text with its end, so that "ab"+"c" and "a"+"bc" differ.
    void Text(const hh::WCHAR* text) {
        if (text != nullptr) {
            for (; *text != 0; ++text) {
                Byte(static_cast<std::uint8_t>(*text & 0xFF));
                Byte(static_cast<std::uint8_t>(*text >> 8));
            }
        }
        Byte(0);
        Byte(0);
    }
};

void PutLE(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLE(const std::string& in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(in[at + i])) << (8 * i);
    return value;
}

std::u16string FolderOf(const std::u16string& path) { return DirectoryOf(path.c_str()).get(); }

std::u16string HexOf(std::uint64_t value) {
    std::u16string out(16, u'0');
    for (int i = 15; i >= 0; --i, value >>= 4) out[i] = u"0123456789abcdef"[value & 0xF];
    return out;
}

std::string ReadSmallFile(const std::u16string& path, std::size_t limit) {
    std::string bytes;
    if (std::FILE* in = hh::OpenRegularFileW(path.c_str(), "rb")) {
        char chunk[512];
        std::size_t got = 0;
        while (bytes.size() <= limit && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
            bytes.append(chunk, got);
        std::fclose(in);
    }
    return bytes;
}

}  // namespace

std::u16string WriteFailureReason(int error, const std::u16string& path) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return hh::FileSizeW(path.c_str()) >= 0 ? u"нет права записи в файл " + path
                                                    : u"нет права записи в папку " + FolderOf(path);
        case ENOENT:
        case ENOTDIR:
            return u"нет папки " + FolderOf(path) + u", создать её нельзя";
        case EINVAL:
        case EISDIR:  // a folder under the file's name
            return u"на месте файла " + path + u" не обычный файл";
        case ENOSPC:
        case EDQUOT:
            return u"на диске нет места";
        default:
            return u"ошибка записи на диск";
    }
}

QuestionSetId IdentifyQuestionSet(QuestionBank& bank) {
    QuestionSetId id;
    if (bank.container) id.name = ReadQuestionSetName(*bank.container);
    if (id.name.size() > kSetNameMax) id.name.resize(kSetNameMax);
    id.digest = bank.questionFileDigest != 0 ? bank.questionFileDigest : FieldsDigest(bank);
    return id;
}

std::uint64_t FieldsDigest(const QuestionBank& bank) {
    Fnv64 digest;
    for (const Ticket& ticket : bank.tickets) {
        for (const Question& q : ticket.questions) {
            if (q.ticket == 0) continue;
            digest.Number(static_cast<std::uint32_t>(q.ticket));
            digest.Number(static_cast<std::uint32_t>(q.number));
            digest.Text(q.text.get());
            for (const auto& answer : q.answers) digest.Text(answer.get());
            digest.Number(static_cast<std::uint32_t>(q.correctAnswer));
        }
    }
    return digest.hash;
}

std::string EncodeQuestionSetFile(const QuestionSetId& id) {
    const std::string name = id.name.substr(0, kSetNameMax);
    std::string out(kSetMagic, 4);
    PutLE(out, kSetVersion, 2);
    PutLE(out, name.size(), 2);
    out += name;
    PutLE(out, id.digest, 8);
    PutLE(out, Fnv1a32(out.data(), out.size()), 4);
    return out;
}

bool ParseQuestionSetFile(const std::string& bytes, QuestionSetId* id, unsigned* version) {
    if (bytes.size() < 8 + 8 + 4 || bytes.size() > kSetFileMax ||
        bytes.compare(0, 4, kSetMagic, 4) != 0)
        return false;
    const unsigned found = static_cast<unsigned>(GetLE(bytes, 4, 2));
    if (found != kSetVersion && !(version && found == kFieldsDigestVersion)) return false;
    const std::size_t length = static_cast<std::size_t>(GetLE(bytes, 6, 2));
    if (length > kSetNameMax || bytes.size() != 8 + length + 8 + 4) return false;
    const std::size_t sumAt = 8 + length + 8;
    if (GetLE(bytes, sumAt, 4) != Fnv1a32(bytes.data(), sumAt)) return false;
    id->name = bytes.substr(8, length);
    id->digest = GetLE(bytes, 8 + length, 8);
    if (version) *version = found;
    return true;
}

LearnerFolderLock& LearnerFolderLock::operator=(LearnerFolderLock&& other) noexcept {
    if (this != &other) {
        hh::CloseFile(folder_);
        folder_ = other.folder_;
        other.folder_ = -1;
    }
    return *this;
}

LearnerFolderLock::~LearnerFolderLock() { hh::CloseFile(folder_); }

LearnerFolderLock LockLearnerFolder(const std::u16string& statisticsPath) {
    if (statisticsPath.empty()) return {};
    const int folder = hh::OpenFolderW(FolderOf(statisticsPath).c_str());
    if (folder < 0) return {};
    if (hh::LockFile(folder) != 0) {
        hh::CloseFile(folder);
        return {};
    }
    return LearnerFolderLock(folder);
}

std::u16string KeptAsidePath(const std::u16string& statisticsPath, std::uint64_t digest,
                             const char16_t* extension) {
    return FolderOf(statisticsPath) + u"vireskal-" + HexOf(digest) + extension;
}

LearnerFolderLock MatchLearnerFilesToSet(const std::u16string& statisticsPath,
                                         const QuestionSetId& id,
                                         const std::function<std::uint64_t()>& fieldsDigest) {
    if (statisticsPath.empty()) return {};
    LearnerFolderLock lock = LockLearnerFolder(statisticsPath);
    const std::u16string folder = FolderOf(statisticsPath);
    const std::u16string setPath = folder + u"vireskal.set";
    // The files that go with the statistics: the marathon's, the repetition
    // schedule's, the favourites' and the history's.
    static const char16_t* const kWithStatistics[] = {u".mar", u".rep", u".fav", u".his"};
    auto keptAs = [&](std::uint64_t digest, const char16_t* extension) {
        return KeptAsidePath(statisticsPath, digest, extension);
    };
    QuestionSetId recorded;
    unsigned version = 0;
    bool known = ParseQuestionSetFile(ReadSmallFile(setPath, kSetFileMax), &recorded, &version);
    // The digest of the older kind, taken (slowly) only when the set file
    // does not name the loaded set by the digest in use.
    std::uint64_t oldDigest = 0;
    bool haveOldDigest = false;
    auto oldKind = [&]() -> std::uint64_t {
        if (!haveOldDigest && fieldsDigest) oldDigest = fieldsDigest();
        haveOldDigest = true;
        return oldDigest;
    };
    if (known && version == kFieldsDigestVersion) {
        // A file of the older kind: the same set when its digest is the
        // loaded set's of that kind; otherwise the files are that set's, and
        // are kept aside under the digest it gave.
        if (fieldsDigest && oldKind() == recorded.digest) recorded.digest = id.digest;
        else if (!fieldsDigest) known = false;
    }
    if (known && recorded.digest != id.digest) {
        // Another set's files: kept aside under that set, never shown for this one.
        if (hh::FileExistsW(statisticsPath.c_str()))
            hh::ReplaceFileW(statisticsPath.c_str(), keptAs(recorded.digest, u".cfg").c_str());
        for (const char16_t* extension : kWithStatistics) {
            const std::u16string path = folder + u"vireskal" + extension;
            if (hh::FileExistsW(path.c_str()))
                hh::ReplaceFileW(path.c_str(), keptAs(recorded.digest, extension).c_str());
        }
    }
    const bool changed = !known || recorded.digest != id.digest;
    if (changed || recorded.name != id.name || version != kSetVersion) {
        const std::string bytes = EncodeQuestionSetFile(id);
        hh::WriteNewFileW(setPath.c_str(), bytes.data(), bytes.size());
    }
    // The loaded set's own files come back when they were kept aside; also
    // after a run that ended between writing the set file and this step.
    // When the set has just changed, files kept aside under its digest of
    // the older kind come back too.
    auto bringBack = [&](const std::u16string& path, const char16_t* extension) {
        if (hh::FileExistsW(path.c_str())) return;
        std::u16string kept = keptAs(id.digest, extension);
        if (!hh::FileExistsW(kept.c_str())) {
            if (!changed || !fieldsDigest) return;
            kept = keptAs(oldKind(), extension);
            if (!hh::FileExistsW(kept.c_str())) return;
        }
        hh::ReplaceFileW(kept.c_str(), path.c_str());
    };
    bringBack(statisticsPath, u".cfg");
    for (const char16_t* extension : kWithStatistics)
        bringBack(folder + u"vireskal" + extension, extension);
    return lock;
}

namespace {

// The set loaded by this program and what the folder's set file said of it
// when last read: the set file is only ever replaced whole, so while the
// same file is at its path the answer stands. The file read stays open, so
// no other file can take its identity: one look at the path tells.
constexpr const char16_t* kSetFileExtensions[] = {u".mar", u".rep", u".fav", u".his"};
constexpr std::size_t kSetFileKinds = std::size(kSetFileExtensions);

struct LoadedSet {
    unsigned serial = 0;  // of the last NoteLoadedSet
    bool known = false;
    std::u16string statisticsPath, folder, setPath;
    std::uint64_t digest = 0;
    int setFile = -1;  // the set file last read, or -1
    hh::FileIdentity setId;  // of setFile
    bool ours = true;  // whether it names the loaded set (or names none)
    // Each file's name in the folder and its name kept aside.
    std::u16string own[kSetFileKinds], aside[kSetFileKinds];

    ~LoadedSet() { hh::CloseFile(setFile); }
};

LoadedSet& Loaded() {
    static LoadedSet loaded;
    return loaded;
}

// Whether the folder holds the loaded set's files, by its set file; a
// folder without a readable set file holds them.
bool FolderHoldsLoadedSet(LoadedSet& s) {
    hh::FileIdentity now;
    if (s.setFile >= 0 && hh::FileIdentityW(s.setPath.c_str(), &now) && now.SameFile(s.setId))
        return s.ours;
    hh::CloseFile(s.setFile);
    s.setFile = hh::OpenFileInPlaceW(s.setPath.c_str());
    if (s.setFile >= 0 && !hh::OpenFileIdentity(s.setFile, &s.setId)) {
        hh::CloseFile(s.setFile);
        s.setFile = -1;
    }
    std::string bytes;
    if (s.setFile >= 0) {
        bytes.resize(kSetFileMax + 1);
        const long long got = hh::ReadFileAt(s.setFile, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    } else {
        bytes = ReadSmallFile(s.setPath, kSetFileMax);  // not cached: read again next time
    }
    QuestionSetId recorded;
    s.ours = !ParseQuestionSetFile(bytes, &recorded) || recorded.digest == s.digest;
    return s.ours;
}

// Which of the loaded set's files path is ("vireskal.mar", ".rep", ".fav"
// or ".his" in its folder, at its own name or kept aside); -1 for another.
int KindOfSetFile(const LoadedSet& s, const std::u16string& path) {
    if (!s.known) return -1;
    for (std::size_t k = 0; k < kSetFileKinds; ++k)
        if (path == s.own[k] || path == s.aside[k]) return static_cast<int>(k);
    return -1;
}

}  // namespace

void NoteLoadedSet(const std::u16string& statisticsPath, const QuestionSetId* id) {
    LoadedSet& s = Loaded();
    ++s.serial;
    hh::CloseFile(s.setFile);
    s.setFile = -1;
    s.ours = true;
    s.known = id != nullptr && !statisticsPath.empty();
    s.statisticsPath = statisticsPath;
    s.folder = s.known ? FolderOf(statisticsPath) : std::u16string();
    s.setPath = s.folder + u"vireskal.set";
    s.digest = id != nullptr ? id->digest : 0;
    for (std::size_t k = 0; k < kSetFileKinds; ++k) {
        s.own[k] = s.known ? s.folder + u"vireskal" + kSetFileExtensions[k] : std::u16string();
        s.aside[k] = s.known ? KeptAsidePath(statisticsPath, s.digest, kSetFileExtensions[k])
                             : std::u16string();
    }
}

unsigned LoadedSetSerial() { return Loaded().serial; }

std::u16string LoadedSetFilePath(const std::u16string& path) {
    LoadedSet& s = Loaded();
    const int kind = KindOfSetFile(s, path);
    if (kind < 0) return path;
    return FolderHoldsLoadedSet(s) ? s.own[kind] : s.aside[kind];
}

LoadedSetFile::LoadedSetFile(const std::u16string& path) : path_(path) {
    const LoadedSet& s = Loaded();
    if (KindOfSetFile(s, path) < 0) return;
    lock_ = LockLearnerFolder(s.statisticsPath);
    path_ = LoadedSetFilePath(path);
}

void AskAndResetStatistics(AppCore& app) {
    if (ShowModalBox(MainWindowOf(app), u"Сбросить статистику? Ответы на все вопросы будут забыты.",
                     u"Вирескален", hh::MB_YESNO | hh::MB_ICONEXCLAMATION) != hh::IDYES)
        return;
    ResetStatistics(app);
    ShowSettingsNotice(app);
    if (app.run.mode == MODE_STATISTICS) ShowStatisticsPage(app.page, app.settings);
    InvalidateMainWindow(app);
}
