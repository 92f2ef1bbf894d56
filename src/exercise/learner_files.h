// What the learner's files beside the statistics file have in common: the
// words that say why one cannot be written, and the question set the
// statistics were gathered on ("vireskal.set"), so that the statistics of
// one set are never shown or counted for another.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct AppCore;
struct QuestionBank;

// Why a file could not be written, for the learner: "нет права записи в
// файл …", "нет права записи в папку …", "нет папки …", "на диске нет
// места" or "ошибка записи на диск".
std::u16string WriteFailureReason(int error, const std::u16string& path);

// A question set as the statistics know it: the name it gives itself and a
// digest of its question file (QuestionBank::questionFileDigest; for a bank
// not read from a file, FieldsDigest).
struct QuestionSetId {
    std::string name;  // UTF-8, at most 255 bytes
    std::uint64_t digest = 0;
    bool operator==(const QuestionSetId&) const = default;
};
QuestionSetId IdentifyQuestionSet(QuestionBank& bank);
// The digest of the questions' texts, answers and right answers, as set
// files of version 1 hold it. Reads every text: slow beside the file's.
std::uint64_t FieldsDigest(const QuestionBank& bank);

// "vireskal.set", little-endian:
//   0  4  "VKSS"
//   4  2  version, 2 (1: the digest is a FieldsDigest)
//   6  2  L, the name's length in bytes (0..255)
//   8  L  the name, UTF-8
//   .. 8  the digest
//   .. 4  FNV-1a (32 bits) of all bytes before it
std::string EncodeQuestionSetFile(const QuestionSetId& id);
// False for anything but a file the encoder wrote; with version, a file of
// version 1 is read too, and the version found is given.
bool ParseQuestionSetFile(const std::string& bytes, QuestionSetId* id,
                          unsigned* version = nullptr);

// The lock on the folder of the learner's files while a program matches
// them to its question set and opens them: a program starting on another
// set waits, so it never moves the files aside half-way through another's
// match or between another's match and its load. Held until destroyed.
class LearnerFolderLock {
public:
    LearnerFolderLock() = default;
    explicit LearnerFolderLock(int folder) : folder_(folder) {}
    LearnerFolderLock(LearnerFolderLock&& other) noexcept : folder_(other.folder_) {
        other.folder_ = -1;
    }
    LearnerFolderLock& operator=(LearnerFolderLock&& other) noexcept;
    LearnerFolderLock(const LearnerFolderLock&) = delete;
    LearnerFolderLock& operator=(const LearnerFolderLock&) = delete;
    ~LearnerFolderLock();
    bool Held() const { return folder_ >= 0; }

private:
    int folder_ = -1;
};
// The folder of statisticsPath locked, waited for; not held when the folder
// cannot be opened or locked (the files are then matched as they are).
LearnerFolderLock LockLearnerFolder(const std::u16string& statisticsPath);

// Where a set's files are kept aside while another set is loaded:
// "vireskal-DIGEST" and the extension (".cfg", ".mar", ...) beside
// statisticsPath. A program whose files another program put aside there
// goes on writing them there.
std::u16string KeptAsidePath(const std::u16string& statisticsPath, std::uint64_t digest,
                             const char16_t* extension);

// The set this program loaded its statistics for (LoadSettingsOfSet; null:
// none), so that its other files can be found while another program has the
// folder.
void NoteLoadedSet(const std::u16string& statisticsPath, const QuestionSetId* id);
// A number that changes with each NoteLoadedSet.
unsigned LoadedSetSerial();
// Where the loaded set's file `path` ("vireskal.mar", ".rep", ".fav" or
// ".his" beside the statistics, or its name kept aside) lies now: there,
// or kept aside as "vireskal-DIGEST…" while the folder's set file names
// another set. Any other path is itself.
std::u16string LoadedSetFilePath(const std::u16string& path);
// LoadedSetFilePath with the folder locked for as long as this lives, for a
// write: no program starting on another set moves the file in between.
class LoadedSetFile {
public:
    explicit LoadedSetFile(const std::u16string& path);
    const std::u16string& Path() const { return path_; }

private:
    LearnerFolderLock lock_;
    std::u16string path_;
};

// Makes the statistics file at statisticsPath (and the marathon, repetition,
// favourites and history files beside it) the loaded set's before they are
// read: when the set file names another set, that set's files are kept aside
// as "vireskal-DIGEST.cfg", ".mar", ".rep", ".fav" and ".his", and the loaded
// set's kept files, if any, come back.
// A folder without a set file holds the loaded set's statistics. A set file
// of version 1 is matched by fieldsDigest (the loaded set's FieldsDigest,
// asked for only then and when the set changed, to find files kept aside
// under it); without fieldsDigest it counts as no set file.
// All of it under the folder's lock, which is handed back still held: the
// caller keeps it until it has opened the statistics file.
LearnerFolderLock MatchLearnerFilesToSet(const std::u16string& statisticsPath,
                                         const QuestionSetId& id,
                                         const std::function<std::uint64_t()>& fieldsDigest = {});

// The command "Сбросить статистику": a Yes/No box, then the loaded set's
// statistics start afresh; a statistics page on screen shows it.
void AskAndResetStatistics(AppCore& app);
