// The settings and statistics file "vireskal.cfg".
#include "exercise/settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app_core.h"
#include "core/paths.h"
#include "data/scramble.h"
#include "exercise/run_state.h"
#include "platform/system.h"

namespace {

constexpr std::int16_t COUNTER_MAX = 32767;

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

const std::u16string& SettingsPath() { return TestPath().empty() ? ProgramSettingsPath() : TestPath(); }

std::uint8_t* BytesOf(SettingsRecord& record) { return reinterpret_cast<std::uint8_t*>(&record); }

}  // namespace

void SetSettingsPathForTesting(const char16_t* path) { TestPath() = path ? path : u""; }

void CountAnswer(QuestionStat& stat, bool right) {
    if (stat.askedCount < COUNTER_MAX) ++stat.askedCount;
    if (right && stat.correctCount < COUNTER_MAX) ++stat.correctCount;
}

void SaveSettingsRecord(SettingsRecord& record) {
    const std::u16string& path = SettingsPath();
    if (path.empty()) return;
    const std::u16string fresh = path + u".new";
    std::FILE* out = hh::OpenFileW(fresh.c_str(), "wb");
    if (!out) return;
    ScrambleBytes(BytesOf(record), static_cast<std::int32_t>(SETTINGS_FILE_SIZE), 0);
    bool ok = std::fwrite(&record, SETTINGS_FILE_SIZE, 1, out) == 1;
    ok = std::fclose(out) == 0 && ok;
    ScrambleBytes(BytesOf(record), static_cast<std::int32_t>(SETTINGS_FILE_SIZE), 0);
    // Only a complete new file replaces the old one.
    if (!ok || !hh::ReplaceFileW(fresh.c_str(), path.c_str())) hh::DeleteFileW(fresh.c_str());
}

void LoadSettingsRecord(SettingsRecord& record) {
    std::memset(&record, 0, sizeof record);
    const std::u16string& path = SettingsPath();
    std::FILE* in = path.empty() ? nullptr : hh::OpenFileW(path.c_str(), "rb");
    const std::size_t got = in ? std::fread(&record, 1, SETTINGS_FILE_SIZE, in) : 0;
    if (got == SETTINGS_FILE_SIZE) {
        ScrambleBytes(BytesOf(record), static_cast<std::int32_t>(SETTINGS_FILE_SIZE), 0);
    } else {
        std::memset(&record, 0, sizeof record);
        record.installRandom = std::rand();
        record.createdTime = GetNowFileTime();
        SaveSettingsRecord(record);
    }
    if (in) std::fclose(in);
}

void LoadSettings(AppCore& app) { LoadSettingsRecord(app.settings); }

void SaveSettings(AppCore& app) { SaveSettingsRecord(app.settings); }
