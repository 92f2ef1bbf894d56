#include "exercise/practice_files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "data/fnv1a.h"
#include "exercise/learner_files.h"
#include "exercise/settings.h"
#include "platform/system.h"

namespace {

constexpr std::size_t kHeaderSize = 10;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysOfCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::u16string TwoDigits(unsigned n) {
    return {static_cast<char16_t>(u'0' + n / 10 % 10), static_cast<char16_t>(u'0' + n % 10)};
}

}  // namespace

std::u16string PracticeFilePath(const hh::WCHAR* name) { return LearnerFileBesideStatistics(name); }

std::int64_t TodayNumber() {
    hh::SystemTime now{};
    hh::GetLocalTime(&now);
    return DaysOfCivil(now.year, now.month, now.day);
}

std::u16string DayText(std::int64_t day) {
    // The inverse of DaysOfCivil.
    const std::int64_t z = day + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    std::u16string year;
    for (std::int64_t v = y < 0 ? 0 : y; year.size() < 4 || v != 0; v /= 10)
        year.insert(year.begin(), static_cast<char16_t>(u'0' + v % 10));
    return TwoDigits(d) + u"." + TwoDigits(m) + u"." + year;
}

void PutLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLe(const std::string& in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(in[at + static_cast<std::size_t>(i)]);
    return value;
}

bool ParseCheckedFile(const std::string& bytes, const char magic[4], unsigned version,
                      std::size_t maxPayload, std::string* payload) {
    if (bytes.size() < kHeaderSize + 4 || bytes.size() > kHeaderSize + maxPayload + 4 ||
        bytes.compare(0, 4, magic, 4) != 0 || GetLe(bytes, 4, 2) != version)
        return false;
    const std::size_t n = GetLe(bytes, 6, 4);
    if (n > maxPayload || bytes.size() != kHeaderSize + n + 4) return false;
    if (GetLe(bytes, kHeaderSize + n, 4) != Fnv1a32(bytes.data(), kHeaderSize + n)) return false;
    *payload = bytes.substr(kHeaderSize, n);
    return true;
}

std::string EncodeCheckedFile(const char magic[4], unsigned version, const std::string& payload) {
    std::string bytes(magic, 4);
    PutLe(bytes, version, 2);
    PutLe(bytes, payload.size(), 4);
    bytes += payload;
    PutLe(bytes, Fnv1a32(bytes.data(), bytes.size()), 4);
    return bytes;
}

namespace {

// A file read and changed here, held open between one use and the next as
// the statistics file is, with the bytes it held at the last use and what
// they parse to: a use that finds the same bytes needs neither the checksum
// nor the parse again. Another program's change shows as other bytes, a
// replaced or deleted file as another file (or none) at the path.
struct HeldFile {
    std::u16string path;
    int file = -1;
    hh::FileIdentity id;  // of the open file
    bool known = false;   // bytes, parsed and payload are what the file held last
    std::string bytes;    // the whole file, as read or written
    bool parsed = false;  // the bytes checked out, with these letters, version and limit
    std::string payload;  // their payload when they did
    char magic[4] = {};
    unsigned version = 0;
    std::size_t maxPayload = 0;
    std::uint64_t lastUse = 0;

    HeldFile() = default;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { Close(); }
    void Close() {
        if (file >= 0) hh::CloseFile(file);
        file = -1;
        known = false;
        std::string().swap(bytes);
        std::string().swap(payload);
    }
    // Opens the file at the path; false (and closed) when it cannot be held.
    bool Open() {
        Close();
        file = hh::OpenFileInPlaceW(path.c_str());
        if (file >= 0 && hh::OpenFileIdentity(file, &id)) return true;
        Close();
        return false;
    }
    // Takes these bytes as the file's, parsed for this format unless they
    // are the ones parsed last.
    void Take(std::string read, const char m[4], unsigned v, std::size_t max) {
        if (known && read == bytes && std::memcmp(m, magic, 4) == 0 && v == version &&
            max == maxPayload)
            return;
        parsed = ParseCheckedFile(read, m, v, max, &payload);
        bytes = std::move(read);
        std::memcpy(magic, m, 4);
        version = v;
        maxPayload = max;
        known = true;
    }
    // These bytes, just written, as the file's, with the payload they hold.
    void Take(std::string written, std::string held, const char m[4], unsigned v, std::size_t max) {
        bytes = std::move(written);
        payload = std::move(held);
        parsed = true;
        std::memcpy(magic, m, 4);
        version = v;
        maxPayload = max;
        known = true;
    }
    // size bytes from the file's start (fewer at its end).
    std::string Read(std::size_t size) const {
        std::string read(size, '\0');
        const long long got = hh::ReadFileAt(file, read.data(), read.size(), 0);
        read.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return read;
    }
};

// The files held, one per path. Entries stay for the program's life (a
// reference to one stays good); only a few stay open, the least recently
// used others closed (tests move the learner's folder to many paths).
HeldFile& HeldFor(const std::u16string& path) {
    static std::vector<std::unique_ptr<HeldFile>> held;
    static std::uint64_t uses = 0;
    HeldFile* found = nullptr;
    for (auto& h : held)
        if (h->path == path) found = h.get();
    if (!found) {
        held.push_back(std::make_unique<HeldFile>());
        found = held.back().get();
        found->path = path;
    }
    found->lastUse = ++uses;
    constexpr std::size_t kMostOpen = 4;
    std::size_t open = 0;
    HeldFile* oldest = nullptr;
    for (auto& h : held) {
        if (h->file < 0) continue;
        ++open;
        if (h.get() != found && (!oldest || h->lastUse < oldest->lastUse)) oldest = h.get();
    }
    if (open > kMostOpen && oldest) oldest->Close();
    return *found;
}

// The payload a change starts from: the file's, or zeros for a damaged one.
std::string StartingPayload(const HeldFile& held, std::size_t payloadSize) {
    return held.parsed && held.payload.size() == payloadSize ? held.payload
                                                             : std::string(payloadSize, '\0');
}

}  // namespace

namespace {

// The change made to the held file, which is locked and at path (now is its
// look): the file's payload read, changed and written back; the lock let go.
// A damaged file (of another size) is replaced whole, which only replace
// allows (the caller holds the folder's lock); without it, false with
// *retry set and the lock let go.
bool ChangeLocked(HeldFile& held, const std::u16string& path, const hh::FileIdentity& now,
                  const char magic[4], unsigned version, std::size_t payloadSize,
                  const std::function<bool(std::string&)>& change, bool replace, bool* retry) {
    const std::size_t fileSize = kHeaderSize + payloadSize + 4;
    // One more byte than the format's size tells a longer file.
    const bool fits = now.size == static_cast<long long>(fileSize);
    if (!fits && !replace) {
        hh::UnlockFile(held.file);
        *retry = true;
        return false;
    }
    held.Take(held.Read(fits ? fileSize : fileSize + 1), magic, version, payloadSize);
    const std::size_t heldSize = held.bytes.size();
    std::string payload = StartingPayload(held, payloadSize);
    bool ok = true;
    bool replaced = false;
    if (change(payload) && payload.size() == payloadSize) {
        std::string fresh = EncodeCheckedFile(magic, version, payload);
        // A file of another size (damaged) is replaced whole; the others
        // waiting on its lock see the new file and open that.
        replaced = heldSize != fresh.size();
        if (replaced && !replace) {
            hh::UnlockFile(held.file);
            *retry = true;
            return false;
        }
        ok = replaced ? hh::WriteNewFileW(path.c_str(), fresh.data(), fresh.size()) != 0
                      : hh::WriteFileAt(held.file, fresh.data(), fresh.size(), 0) == 0;
        held.known = false;
        if (ok && !replaced) {
            // What the file holds now is known, checksum and all.
            held.Take(std::move(fresh), std::move(payload), magic, version, payloadSize);
        }
    }
    hh::UnlockFile(held.file);
    if (replaced) held.Close();  // the path names the new file now
    return ok;
}

}  // namespace

bool UpdateCheckedFile(const std::u16string& filePath, const char magic[4], unsigned version,
                       std::size_t payloadSize, const std::function<bool(std::string&)>& change) {
    if (filePath.empty()) return false;
    hh::FileIdentity now;
    // The file as last seen, and the change leaves it as it is: nothing to
    // write, so neither the folder's lock nor the file's. (A change another
    // program makes meanwhile shows as other bytes, a file moved aside for
    // another set as another file at the path; then the change is made under
    // the locks, at the path looked up again.)
    if (HeldFile& seen = HeldFor(filePath);
        seen.known && seen.file >= 0 && hh::FileIdentityW(seen.path.c_str(), &now) &&
        now.SameFile(seen.id) && now.size == static_cast<long long>(seen.bytes.size())) {
        const std::string read = seen.Read(seen.bytes.size());
        if (read == seen.bytes && std::memcmp(magic, seen.magic, 4) == 0 &&
            version == seen.version && payloadSize == seen.maxPayload) {
            std::string payload = StartingPayload(seen, payloadSize);
            if (!change(payload)) return true;
        }
    }
    // The file held open, under its lock still at its path, and that path
    // still where the set's file lies: the change goes through the open
    // file without the folder's lock. A program that moves the file aside
    // for another set renames it: the open file is still this set's, and
    // the look at the path, or at the set's file, shows the move. Only
    // making or replacing a file by its name needs the folder's lock.
    if (HeldFile& held = HeldFor(filePath); held.file >= 0 && hh::LockFile(held.file) == 0) {
        if (hh::FileIdentityW(filePath.c_str(), &now) && now.SameFile(held.id) &&
            LoadedSetFilePath(filePath) == filePath) {
            bool retry = false;
            const bool ok = ChangeLocked(held, filePath, now, magic, version, payloadSize, change,
                                         false, &retry);
            if (!retry) return ok;
        } else {
            hh::UnlockFile(held.file);
        }
    }
    const LoadedSetFile setFile(filePath);
    const std::u16string& path = setFile.Path();
    if (path.empty()) return false;
    HeldFile& held = HeldFor(path);
    // A few rounds: the file may be made or replaced by another program
    // between the opening and the lock.
    for (int round = 0; round < 4; ++round) {
        if (held.file < 0 && !held.Open()) {
            if (hh::FileExistsW(path.c_str())) return false;  // not ours to write
            const std::string fresh =
                EncodeCheckedFile(magic, version, std::string(payloadSize, '\0'));
            if (!hh::WriteNewFileW(path.c_str(), fresh.data(), fresh.size())) return false;
            continue;
        }
        if (hh::LockFile(held.file) != 0) {
            held.Close();
            return false;
        }
        if (!hh::FileIdentityW(path.c_str(), &now) || !now.SameFile(held.id)) {
            hh::UnlockFile(held.file);
            held.Close();
            continue;
        }
        bool retry = false;
        return ChangeLocked(held, path, now, magic, version, payloadSize, change, true, &retry);
    }
    return false;
}

bool ReadCheckedFile(const std::u16string& path, const char magic[4], unsigned version,
                     std::size_t maxPayload, std::string* payload) {
    if (path.empty()) return false;
    const std::size_t limit = kHeaderSize + maxPayload + 4;
    // The file held open when it can be: one look at the path, one read.
    HeldFile& held = HeldFor(path);
    hh::FileIdentity now;
    if (!hh::FileIdentityW(path.c_str(), &now)) {
        held.Close();
        return false;
    }
    if ((held.file >= 0 && now.SameFile(held.id)) || (held.Open() && now.SameFile(held.id))) {
        if (now.size > static_cast<long long>(limit)) return false;
        held.Take(held.Read(static_cast<std::size_t>(std::max(now.size, 0LL))), magic, version,
                  maxPayload);
        if (!held.parsed) return false;
        *payload = held.payload;
        return true;
    }
    // One that cannot be opened for writing (or changed under the look) is
    // read as a stream.
    held.Close();
    std::FILE* in = hh::OpenRegularFileW(path.c_str(), "rb");
    if (!in) return false;
    std::string bytes;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0 && bytes.size() <= limit)
        bytes.append(chunk, got);
    std::fclose(in);
    return ParseCheckedFile(bytes, magic, version, maxPayload, payload);
}
