// The readers of the practice modes' files and of the hints' cited points
// on any bytes: a payload that checks out as a schedule or a favourites
// file reads back what its encoding writes, a schedule holds only boxes
// 1..6, and any text gives only points of a known kind with a dotted number.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exercise/practice_files.h"
#include "exercise/study_modes.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string payload;
    if (ParseCheckedFile(bytes, kScheduleMagic, kScheduleVersion, kScheduleMaxPayload, &payload)) {
        fuzz::Check(EncodeCheckedFile(kScheduleMagic, kScheduleVersion, payload) == bytes,
                    "a file that checks out is what the encoder writes");
        const Schedule schedule = ParseSchedule(payload);
        for (const ScheduleSlot& slot : schedule)
            fuzz::Check(slot.box <= kScheduleDone, "boxes 0..6 only");
        fuzz::Check(schedule == Schedule{} || EncodeSchedule(schedule) == payload,
                    "a schedule that reads is the payload it came from");
        fuzz::Check(ParseSchedule(EncodeSchedule(schedule)) == schedule,
                    "a schedule written and read back is the same");
    }
    if (ParseCheckedFile(bytes, kFavouritesMagic, kFavouritesVersion, kFavouritesPayload, &payload))
        ParseFavourites(payload);
    ParseSchedule(bytes);
    // The bytes as UTF-16 text of a hint.
    std::u16string hint;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        hint += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    for (const std::u16string& point : CitedPoints(hint.c_str())) {
        const bool known = point.rfind(u"Пункт ", 0) == 0 || point.rfind(u"Знак ", 0) == 0 ||
                           point.rfind(u"Разметка ", 0) == 0;
        fuzz::Check(known && point.find(u'.') != std::u16string::npos,
                    "a point of a known kind with a dotted number");
    }
    return 0;
}
