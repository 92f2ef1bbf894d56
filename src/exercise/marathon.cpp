// The marathon's file "vireskal.mar", beside the statistics file: the order
// of the questions and how many are done, so that the next marathon can go
// on. Little-endian:
//   0  4      "VKMR"
//   4  2      version, 1
//   6  2      n, the number of questions (1..800)
//   8  2      done (0..n-1)
//   10 2 * n  the order: entries (ticket - 1) * 20 + (question - 1)
//   .. 4      FNV-1a (32 bits) of all bytes before it
// A file that does not check out, or whose order is not exactly the bank's
// filled places, counts as no file: the marathon starts afresh.
//
// The file is written whole when a marathon begins (a new file renamed into
// place) and then kept open: each answer's position is one positioned write
// of the bytes from "done" to the end under the file's lock. The largest
// file is 1614 bytes, inside the first page of the file, so a killed
// process leaves the old bytes or the new ones. A file replaced under the
// run, or holding another order (another run began a marathon), is written
// whole again: the newest position wins. Flushed with the statistics.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/paths.h"
#include "data/fnv1a.h"
#include "data/question_bank.h"
#include "exercise/entries.h"
#include "exercise/learner_files.h"
#include "exercise/marathon.h"
#include "exercise/settings.h"
#include "platform/system.h"

namespace {

constexpr char kMagic[4] = {'V', 'K', 'M', 'R'};
constexpr int kVersion = 1;
constexpr std::size_t kHeaderSize = 10;
constexpr int kEntryCount = ENTRY_COUNT;

std::u16string& TestPath() {
    static std::u16string path;
    return path;
}

std::u16string MarathonPath() {
    if (!TestPath().empty()) return TestPath();
    return LearnerFileBesideStatistics(u"vireskal.mar");
}

// The open file and what it holds.
struct MarathonFile {
    std::u16string path;
    int file = -1;
    std::string bytes;  // what the file holds, as this run wrote it
    bool dirty = false;
    hh::DWORD lastFlush = 0;
    bool toldFailure = false;
    std::u16string notice;

    ~MarathonFile() { Close(); }
    void Close() {
        if (file >= 0) {
            if (dirty) hh::FlushFileData(file);
            hh::CloseFile(file);
        }
        file = -1;
        dirty = false;
        bytes.clear();
    }
};

MarathonFile& File() {
    static MarathonFile state;
    return state;
}

void Fail(MarathonFile& m, int error) {
    if (m.toldFailure) return;
    m.toldFailure = true;
    m.notice = u"Прогресс марафона не сохраняется: " +
               (m.path.empty() ? std::u16string(u"нет папки для файлов программы")
                               : WriteFailureReason(error != 0 ? error : EIO, m.path)) +
               u".";
}

void MarkWritten(MarathonFile& m) {
    if (!m.dirty) m.lastFlush = hh::GetTickCount();
    m.dirty = true;
}

// The position written into the open file, when it is still the file at the
// path and holds this order: true when done, or false to write it whole.
bool WritePosition(MarathonFile& m, const std::string& bytes, int* error) {
    *error = 0;
    if (m.file < 0 || m.bytes.size() != bytes.size() ||
        !hh::IsFileAtPathW(m.file, m.path.c_str()))
        return false;
    if (hh::LockFile(m.file) != 0) return false;
    std::string held(bytes.size() + 1, '\0');
    const long long got = hh::ReadFileAt(m.file, held.data(), held.size(), 0);
    // The same header and order: another run's position may differ, and ours
    // is the newest.
    const bool same = got == static_cast<long long>(bytes.size()) &&
                      held.compare(0, 8, bytes, 0, 8) == 0 &&
                      held.compare(10, bytes.size() - 14, bytes, 10, bytes.size() - 14) == 0;
    if (same) *error = hh::WriteFileAt(m.file, bytes.data() + 8, bytes.size() - 8, 8);
    hh::UnlockFile(m.file);
    return same;
}

void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

unsigned Get16(const std::string& in, std::size_t at) {
    return static_cast<std::uint8_t>(in[at]) |
           (static_cast<unsigned>(static_cast<std::uint8_t>(in[at + 1])) << 8);
}

}  // namespace

void SetMarathonPathForTesting(const char16_t* path) { TestPath() = path ? path : u""; }

MarathonProgress NewMarathon(const QuestionBank& bank) {
    MarathonProgress progress;
    progress.order = FilledEntries(bank);
    for (std::size_t i = progress.order.size(); i > 1; --i) {
        const std::size_t j = static_cast<std::size_t>(std::rand()) % i;
        std::swap(progress.order[i - 1], progress.order[j]);
    }
    return progress;
}

bool ParseMarathon(const QuestionBank& bank, const std::string& bytes, MarathonProgress* progress) {
    if (bytes.size() < kHeaderSize + 4 || bytes.compare(0, 4, kMagic, 4) != 0 ||
        Get16(bytes, 4) != kVersion)
        return false;
    const std::size_t n = Get16(bytes, 6);
    const std::size_t done = Get16(bytes, 8);
    if (n == 0 || n > static_cast<std::size_t>(kEntryCount) || done >= n ||
        bytes.size() != kHeaderSize + 2 * n + 4)
        return false;
    const std::size_t sumAt = kHeaderSize + 2 * n;
    const std::uint32_t sum =
        Get16(bytes, sumAt) | (static_cast<std::uint32_t>(Get16(bytes, sumAt + 2)) << 16);
    if (sum != Fnv1a32(bytes.data(), sumAt)) return false;
    std::vector<bool> seen(kEntryCount, false);
    MarathonProgress read;
    read.done = done;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned entry = Get16(bytes, kHeaderSize + 2 * i);
        if (entry >= static_cast<unsigned>(kEntryCount) || seen[entry]) return false;
        const Question& q = EntryQuestion(bank, static_cast<int>(entry));
        if (q.ticket == 0) return false;
        seen[entry] = true;
        read.order.push_back(static_cast<int>(entry));
    }
    if (read.order.size() != FilledEntries(bank).size()) return false;  // another question set
    *progress = std::move(read);
    return true;
}

bool LoadMarathon(const QuestionBank& bank, MarathonProgress* progress) {
    const std::u16string path = MarathonPath();
    if (path.empty()) return false;
    std::FILE* in = hh::OpenRegularFileW(path.c_str(), "rb");
    if (!in) return false;
    std::string bytes;
    char chunk[1024];
    std::size_t got = 0;
    // The largest valid file has 14 + 1600 bytes; anything longer is foreign.
    while (bytes.size() <= 2048 && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, got);
    std::fclose(in);
    return ParseMarathon(bank, bytes, progress);
}

bool SaveMarathon(const MarathonProgress& progress) {
    const LoadedSetFile setFile(MarathonPath());
    const std::u16string& path = setFile.Path();
    MarathonFile& m = File();
    if (m.path != path) {
        m.Close();
        m.path = path;
    }
    const std::size_t n = progress.order.size();
    if (n == 0 || n > static_cast<std::size_t>(kEntryCount) || progress.done >= n) return false;
    if (path.empty()) {
        Fail(m, ENOENT);
        return false;
    }
    std::string bytes(kMagic, 4);
    Put16(bytes, kVersion);
    Put16(bytes, static_cast<unsigned>(n));
    Put16(bytes, static_cast<unsigned>(progress.done));
    for (int entry : progress.order) Put16(bytes, static_cast<unsigned>(entry));
    const std::uint32_t sum = Fnv1a32(bytes.data(), bytes.size());
    Put16(bytes, sum & 0xFFFF);
    Put16(bytes, sum >> 16);
    int error = 0;
    if (WritePosition(m, bytes, &error)) {
        if (error != 0) {
            Fail(m, error);
            return false;
        }
        m.bytes = std::move(bytes);
        MarkWritten(m);
        return true;
    }
    // A new order, or the file went: a complete new file replaces it.
    m.Close();
    if (!hh::WriteNewFileW(path.c_str(), bytes.data(), bytes.size())) {
        Fail(m, errno);
        return false;
    }
    m.file = hh::OpenFileInPlaceW(path.c_str());
    m.bytes = std::move(bytes);
    return true;
}

void DeleteMarathon() {
    const LoadedSetFile setFile(MarathonPath());
    const std::u16string& path = setFile.Path();
    File().Close();
    if (!path.empty()) hh::DeleteFileW(path.c_str());
}

void FlushMarathon() {
    MarathonFile& m = File();
    if (m.file < 0 || !m.dirty) return;
    m.dirty = false;
    m.lastFlush = hh::GetTickCount();
    if (const int error = hh::FlushFileData(m.file); error != 0) Fail(m, error);
}

bool MarathonFlushDue(std::uint32_t period) {
    const MarathonFile& m = File();
    return m.dirty && hh::GetTickCount() - m.lastFlush >= period;
}

std::u16string TakeMarathonNotice() {
    std::u16string notice;
    notice.swap(File().notice);
    return notice;
}
