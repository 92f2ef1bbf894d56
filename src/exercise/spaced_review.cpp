// The repetition on a schedule: the file "vireskal.rep" beside the
// statistics file and the mode that asks what is due today.
//
// The file's payload (exercise/practice_files.h gives the frame, letters
// "VKRP", version 1): 800 records of 5 bytes, one per entry (ticket - 1) *
// 20 + (question - 1) in entry order,
//   0 1  box: 0 never answered, 1..5, or 6 for a question off the schedule
//   1 4  the day it is due, days since 1970-01-01 (signed)
// A file that does not check out is no file: the schedule starts afresh.
// Every answer changes it under its lock (UpdateCheckedFile), so two
// programs answering at once keep both answers.
#include <algorithm>
#include <string>

#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/list_run.h"
#include "exercise/practice_files.h"
#include "exercise/study_modes.h"
#include "pages/pages.h"
#include "ui/full_screen.h"

namespace {

constexpr std::size_t kRecordSize = 5;

std::u16string SchedulePath() { return PracticeFilePath(u"vireskal.rep"); }

}  // namespace

Schedule ParseSchedule(const std::string& payload) {
    Schedule read{};
    if (payload.size() != kScheduleMaxPayload) return read;
    for (std::size_t entry = 0; entry < read.size(); ++entry) {
        const std::size_t at = entry * kRecordSize;
        const std::uint64_t box = GetLe(payload, at, 1);
        if (box > kScheduleDone) return {};
        read[entry].box = static_cast<std::uint8_t>(box);
        read[entry].due =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLe(payload, at + 1, 4)));
    }
    return read;
}

std::string EncodeSchedule(const Schedule& schedule) {
    std::string payload;
    for (const ScheduleSlot& slot : schedule) {
        PutLe(payload, slot.box, 1);
        PutLe(payload, static_cast<std::uint32_t>(static_cast<std::int32_t>(slot.due)), 4);
    }
    return payload;
}

Schedule LoadSchedule() {
    std::string payload;
    if (!ReadCheckedFile(SchedulePath(), kScheduleMagic, kScheduleVersion, kScheduleMaxPayload,
                         &payload))
        return {};
    return ParseSchedule(payload);
}

void ScheduleAnswer(ScheduleSlot& slot, bool right, std::int64_t today) {
    if (!right) {
        slot = {1, today + kScheduleDays[0]};
        return;
    }
    if (slot.box == 0) {
        slot = {1, today + kScheduleDays[0]};
    } else if (slot.box < kScheduleDone && slot.due <= today) {
        const int next = slot.box + 1;
        slot.box = static_cast<std::uint8_t>(next);
        slot.due = next < kScheduleDone ? today + kScheduleDays[next - 1] : 0;
    }
}

void NoteScheduledAnswer(int entry, bool right) {
    if (entry < 0 || entry >= 800) return;
    const std::int64_t today = TodayNumber();
    UpdateCheckedFile(
        SchedulePath(), kScheduleMagic, kScheduleVersion, kScheduleMaxPayload,
        [&](std::string& payload) {
            // Only the entry's record changes; a payload with a
            // box out of range is no schedule (ParseSchedule's
            // rule) and is written afresh around it.
            bool sound = payload.size() == kScheduleMaxPayload;
            for (std::size_t at = 0; sound && at < payload.size(); at += kRecordSize)
                sound = static_cast<std::uint8_t>(payload[at]) <= kScheduleDone;
            if (!sound) payload.assign(kScheduleMaxPayload, '\0');
            const std::size_t at = static_cast<std::size_t>(entry) * kRecordSize;
            ScheduleSlot slot{
                static_cast<std::uint8_t>(GetLe(payload, at, 1)),
                static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLe(payload, at + 1, 4)))};
            const ScheduleSlot before = slot;
            ScheduleAnswer(slot, right, today);
            if (slot == before) return false;
            std::string record;
            PutLe(record, slot.box, 1);
            PutLe(record, static_cast<std::uint32_t>(static_cast<std::int32_t>(slot.due)), 4);
            payload.replace(at, kRecordSize, record);
            return true;
        });
}

std::vector<int> DueEntries(const QuestionBank& bank, const Schedule& schedule,
                            std::int64_t today) {
    std::vector<int> due;
    for (int entry : FilledEntries(bank)) {
        const ScheduleSlot& slot = schedule[static_cast<std::size_t>(entry)];
        if (slot.box >= 1 && slot.box < kScheduleDone && slot.due <= today) due.push_back(entry);
    }
    std::stable_sort(due.begin(), due.end(), [&schedule](int a, int b) {
        return schedule[static_cast<std::size_t>(a)].due <
               schedule[static_cast<std::size_t>(b)].due;
    });
    return due;
}

void StartSpacedReview(AppCore& app) {
    const Schedule schedule = LoadSchedule();
    const std::int64_t today = TodayNumber();
    std::vector<int> due = DueEntries(*app.bank, schedule, today);
    if (due.empty()) {
        std::int64_t next = 0;
        bool waiting = false, learned = false;
        for (int entry : FilledEntries(*app.bank)) {
            const ScheduleSlot& slot = schedule[static_cast<std::size_t>(entry)];
            learned = learned || slot.box == kScheduleDone;
            if (slot.box < 1 || slot.box >= kScheduleDone) continue;
            if (!waiting || slot.due < next) next = slot.due;
            waiting = true;
        }
        const std::u16string text =
            waiting   ? u"Сегодня повторять нечего. Следующее повторение " + DayText(next) + u"."
            : learned ? std::u16string(
                            u"Повторять нечего: все вопросы, на которые Вы отвечали, "
                            u"выучены.")
                      : std::u16string(
                            u"Повторять пока нечего: вопрос попадает в повторение, "
                            u"когда Вы на него ответите.");
        ShowModalBox(MainWindowOf(app), text.c_str(), u"Вирескален", hh::MB_OK);
        LeaveRun(app);
        return;
    }
    std::u16string text = u"Сегодня к повторению: " + DecimalText(due.size());
    if (due.size() > kSpacedSessionSize)
        text += u"\nЗа один раз — " + DecimalText(kSpacedSessionSize) + u", самые давние первыми.";
    ShowModalBox(MainWindowOf(app), text.c_str(), u"Вирескален", hh::MB_OK);
    if (app.run.mode != MODE_SPACED_REVIEW) return;  // left behind the box
    if (due.size() > kSpacedSessionSize) due.resize(kSpacedSessionSize);
    BeginListRun(app, std::move(due), 0);
}
