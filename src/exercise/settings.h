// Loading and saving the settings and statistics record (data/settings_record.h)
// in "vireskal.cfg".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/settings_record.h"

struct AppCore;
struct QuestionSetId;
// Reads "vireskal.cfg" (where LearnerFilePath puts it) into app.settings,
// after putting aside the statistics of another question set; a missing or
// short file is replaced by a fresh record (installRandom from rand, the
// creation time), which is written at once (a short file is kept aside as
// "vireskal.cfg.bad"). The file stays open for the saves.
void LoadSettings(AppCore& app);
// Adds what changed in app.settings since the last save to what the file
// holds now, in place, under the file's lock; app.settings then holds the
// file's counters. Memory stays plain. A failure leaves the file as it was
// and a notice for the learner.
void SaveSettings(AppCore& app);
// Asks the system to put what the saves wrote on the disk: at the end of a
// run; FlushSettingsIfDue only when the last flush is a few seconds old.
// The program's exit flushes too.
void FlushSettings();
void FlushSettingsIfDue();
// Starts the loaded set's statistics afresh: every question unanswered, in
// memory and in the file (under its lock, as a save).
void ResetStatistics(AppCore& app);
// The path of another learner's file beside the statistics file (the
// marathon's, the question set's); empty when there is no statistics path.
std::u16string LearnerFileBesideStatistics(const char16_t* name);
// The name of that file beside the statistics file, wherever the loaded
// set's file lies now.
std::u16string LearnerFileNameBesideStatistics(const char16_t* name);
// A message for the learner about the file (moved aside, or the statistics
// not being saved), once; empty when there is none.
std::u16string TakeSettingsNotice();
// Whether the file is open and the last save reached it.
bool SettingsSaved();
// The same on a record of one's own (LoadSettings and SaveSettings use them).
void LoadSettingsRecord(SettingsRecord& record);
// LoadSettingsRecord after matching the folder's files to question set id
// (MatchLearnerFilesToSet; null: a bank that cannot be trusted, nothing
// matched), the folder locked until the file is open. A save then follows
// the set's file when a program on another set puts it aside.
void LoadSettingsOfSet(SettingsRecord& record, const QuestionSetId* id,
                       const std::function<std::uint64_t()>& fieldsDigest = {});
void SaveSettingsRecord(SettingsRecord& record);
void ResetStatisticsRecord(SettingsRecord& record);

// Counts one answer: askedCount, and correctCount when right, each growing
// by one and stopping at 32767 instead of wrapping.
void CountAnswer(QuestionStat& stat, bool right);

// For tests: use this file instead of the one beside the executable (null:
// back to the default). Tests of one folder run in parallel, so each uses a
// file in its own temporary directory.
void SetSettingsPathForTesting(const char16_t* path);
