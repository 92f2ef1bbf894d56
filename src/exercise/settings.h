// Loading and saving the settings and statistics record (data/settings_record.h)
// in "vireskal.cfg".
#pragma once

#include <string>

#include "data/settings_record.h"

struct AppCore;
// Reads "vireskal.cfg" beside the executable into app.settings; a missing or
// short file is replaced by a fresh record (installRandom from rand, the
// creation time), which is written at once (a short file is kept aside as
// "vireskal.cfg.bad"). The file stays open for the saves.
void LoadSettings(AppCore& app);
// Writes what changed in app.settings into the file in place. Memory stays
// plain. A failure leaves the file as it was and a notice for the learner.
void SaveSettings(AppCore& app);
// Asks the system to put what the saves wrote on the disk: at the end of a
// run; FlushSettingsIfDue only when the last flush is a few seconds old.
// The program's exit flushes too.
void FlushSettings();
void FlushSettingsIfDue();
// A message for the learner about the file (moved aside, or the statistics
// not being saved), once; empty when there is none.
std::u16string TakeSettingsNotice();
// Whether the file is open and the last save reached it.
bool SettingsSaved();
// The same on a record of one's own (LoadSettings and SaveSettings use them).
void LoadSettingsRecord(SettingsRecord& record);
void SaveSettingsRecord(SettingsRecord& record);

// Counts one answer: askedCount, and correctCount when right, each growing
// by one and stopping at 32767 instead of wrapping.
void CountAnswer(QuestionStat& stat, bool right);

// For tests: use this file instead of the one beside the executable (null:
// back to the default). Tests of one folder run in parallel, so each uses a
// file in its own temporary directory.
void SetSettingsPathForTesting(const char16_t* path);
