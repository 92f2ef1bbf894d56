// LoadSettings on any file: a file of 3224 bytes or more is read as it is
// and left alone; anything shorter ends as a fresh 3224-byte file, the old
// one kept aside when it held anything. Saving then changes the counters
// in place.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "data/scramble.h"
#include "exercise/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (DeriveScrambleTable(), true);
    (void)ready;
    const std::string dir = fuzz::Scratch() + "settings/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string path = dir + "vireskal.cfg";
    if (!fuzz::WriteInput(path, data, size)) return 0;
    const std::u16string wide = WideOf(path);
    SetSettingsPathForTesting(wide.c_str());
    SettingsRecord record;
    LoadSettingsRecord(record);
    const long long after = hh::FileSizeW(wide.c_str());
    if (size >= SETTINGS_FILE_SIZE) {
        SettingsRecord expected;
        std::memcpy(&expected, data, sizeof expected);
        ScrambleBytes(reinterpret_cast<std::uint8_t*>(&expected), SETTINGS_FILE_SIZE, 0);
        fuzz::Check(std::memcmp(&expected, &record, sizeof record) == 0,
                    "a whole file is read as it is");
        fuzz::Check(after == static_cast<long long>(size), "a whole file is left alone");
    } else {
        fuzz::Check(after == static_cast<long long>(SETTINGS_FILE_SIZE),
                    "a short file is replaced whole");
        fuzz::Check(std::filesystem::exists(path + ".bad") == (size > 0),
                    "a short file is kept aside");
    }
    CountAnswer(record.questionStats[size % QUESTION_STAT_COUNT], (size & 1) != 0);
    SaveSettingsRecord(record);
    SettingsRecord back;
    LoadSettingsRecord(back);
    fuzz::Check(std::memcmp(&back, &record, sizeof record) == 0, "a save reads back");
    (void)TakeSettingsNotice();
    SetSettingsPathForTesting(nullptr);
    return 0;
}
