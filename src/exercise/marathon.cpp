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
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/paths.h"
#include "data/question_bank.h"
#include "exercise/entries.h"
#include "exercise/marathon.h"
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
    static const std::u16string path = ProgramFilePath(u"vireskal.mar");
    return path;
}

std::uint32_t Fnv1a(const std::string& bytes, std::size_t length) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= static_cast<std::uint8_t>(bytes[i]);
        hash *= 16777619u;
    }
    return hash;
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

bool LoadMarathon(const QuestionBank& bank, MarathonProgress* progress) {
    const std::u16string path = MarathonPath();
    if (path.empty()) return false;
    std::FILE* in = hh::OpenFileW(path.c_str(), "rb");
    if (!in) return false;
    std::string bytes;
    char chunk[1024];
    std::size_t got = 0;
    // The largest valid file has 14 + 1600 bytes; anything longer is foreign.
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0 && bytes.size() <= 2048)
        bytes.append(chunk, got);
    std::fclose(in);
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
    if (sum != Fnv1a(bytes, sumAt)) return false;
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

bool SaveMarathon(const MarathonProgress& progress) {
    const std::u16string path = MarathonPath();
    const std::size_t n = progress.order.size();
    if (path.empty() || n == 0 || n > static_cast<std::size_t>(kEntryCount) || progress.done >= n)
        return false;
    std::string bytes(kMagic, 4);
    Put16(bytes, kVersion);
    Put16(bytes, static_cast<unsigned>(n));
    Put16(bytes, static_cast<unsigned>(progress.done));
    for (int entry : progress.order) Put16(bytes, static_cast<unsigned>(entry));
    const std::uint32_t sum = Fnv1a(bytes, bytes.size());
    Put16(bytes, sum & 0xFFFF);
    Put16(bytes, sum >> 16);
    // A complete new file replaces the old one, so a crash leaves one of them.
    const std::u16string fresh = path + u".new";
    std::FILE* out = hh::OpenFileW(fresh.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = std::fclose(out) == 0 && ok;
    if (ok && hh::ReplaceFileW(fresh.c_str(), path.c_str())) return true;
    hh::DeleteFileW(fresh.c_str());
    return false;
}

void DeleteMarathon() {
    const std::u16string path = MarathonPath();
    if (!path.empty()) hh::DeleteFileW(path.c_str());
}
