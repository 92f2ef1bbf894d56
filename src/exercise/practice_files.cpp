#include "exercise/practice_files.h"

#include <cstdio>

#include "exercise/learner_files.h"
#include "exercise/settings.h"
#include "platform/system.h"

namespace {

constexpr std::size_t kHeaderSize = 10;

std::uint32_t Fnv1a(const std::string& bytes, std::size_t length) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= static_cast<std::uint8_t>(bytes[i]);
        hash *= 16777619u;
    }
    return hash;
}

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
    if (GetLe(bytes, kHeaderSize + n, 4) != Fnv1a(bytes, kHeaderSize + n)) return false;
    *payload = bytes.substr(kHeaderSize, n);
    return true;
}

std::string EncodeCheckedFile(const char magic[4], unsigned version, const std::string& payload) {
    std::string bytes(magic, 4);
    PutLe(bytes, version, 2);
    PutLe(bytes, payload.size(), 4);
    bytes += payload;
    PutLe(bytes, Fnv1a(bytes, bytes.size()), 4);
    return bytes;
}

bool UpdateCheckedFile(const std::u16string& filePath, const char magic[4], unsigned version,
                       std::size_t payloadSize, const std::function<bool(std::string&)>& change) {
    const LoadedSetFile setFile(filePath);
    const std::u16string& path = setFile.Path();
    if (path.empty()) return false;
    const std::size_t fileSize = kHeaderSize + payloadSize + 4;
    // A few rounds: the file may be made or replaced by another program
    // between the opening and the lock.
    for (int round = 0; round < 4; ++round) {
        const int file = hh::OpenFileInPlaceW(path.c_str());
        if (file < 0) {
            if (hh::FileExistsW(path.c_str())) return false;  // not ours to write
            const std::string fresh =
                EncodeCheckedFile(magic, version, std::string(payloadSize, '\0'));
            if (!hh::WriteNewFileW(path.c_str(), fresh.data(), fresh.size())) return false;
            continue;
        }
        if (hh::LockFile(file) != 0) {
            hh::CloseFile(file);
            return false;
        }
        if (!hh::IsFileAtPathW(file, path.c_str())) {
            hh::UnlockFile(file);
            hh::CloseFile(file);
            continue;
        }
        std::string bytes(fileSize + 1, '\0');
        const long long got = hh::ReadFileAt(file, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        std::string payload;
        if (!ParseCheckedFile(bytes, magic, version, payloadSize, &payload) ||
            payload.size() != payloadSize)
            payload.assign(payloadSize, '\0');
        bool ok = true;
        if (change(payload) && payload.size() == payloadSize) {
            const std::string fresh = EncodeCheckedFile(magic, version, payload);
            // A file of another size (damaged) is replaced whole; the others
            // waiting on its lock see the new file and open that.
            ok = bytes.size() == fresh.size()
                     ? hh::WriteFileAt(file, fresh.data(), fresh.size(), 0) == 0
                     : hh::WriteNewFileW(path.c_str(), fresh.data(), fresh.size()) != 0;
        }
        hh::UnlockFile(file);
        hh::CloseFile(file);
        return ok;
    }
    return false;
}

bool ReadCheckedFile(const std::u16string& path, const char magic[4], unsigned version,
                     std::size_t maxPayload, std::string* payload) {
    if (path.empty()) return false;
    std::FILE* in = hh::OpenRegularFileW(path.c_str(), "rb");
    if (!in) return false;
    const std::size_t limit = kHeaderSize + maxPayload + 4;
    std::string bytes;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0 && bytes.size() <= limit)
        bytes.append(chunk, got);
    std::fclose(in);
    return ParseCheckedFile(bytes, magic, version, maxPayload, payload);
}
