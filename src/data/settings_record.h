// The settings and statistics record, mirrored in "vireskal.cfg": 3224 bytes,
// little-endian, scrambled on disk by position.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t SETTINGS_FILE_SIZE = 3224;
constexpr int QUESTION_STAT_COUNT = 800;
constexpr int LEARNED_PERCENT = 80;

struct QuestionStat {
    std::int16_t askedCount;
    std::int16_t correctCount;
};

struct SettingsRecord {
    std::int32_t installRandom;
    std::uint8_t reserved0[4];
    std::uint64_t createdTime;  // file time; low 32 bits first on disk
    std::uint8_t reserved1[4];
    QuestionStat questionStats[QUESTION_STAT_COUNT];
    std::uint8_t reserved2[4];
};

static_assert(sizeof(QuestionStat) == 4);
static_assert(offsetof(SettingsRecord, createdTime) == 0x008);
static_assert(offsetof(SettingsRecord, questionStats) == 0x014);
static_assert(offsetof(SettingsRecord, reserved2) == 0xC94);
static_assert(sizeof(SettingsRecord) == SETTINGS_FILE_SIZE);

// Learned: answered, and right more than 80 per cent of the time, the
// percentage cut down to a whole number.
inline bool QuestionLearned(const QuestionStat& stat) {
    const std::int32_t asked = stat.askedCount;
    const std::int32_t correct = stat.correctCount;
    return asked != 0 && correct * 100 / asked > LEARNED_PERCENT;
}
