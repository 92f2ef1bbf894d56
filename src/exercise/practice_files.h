// The small files of the practice modes beside the statistics file (the
// repetition schedule, the favourites): where they live, today's day
// number, and whole files with a header, a version and a checksum.
//
// Layout of every such file, little-endian:
//   0  4  the file's own four letters
//   4  2  its version
//   6  4  n, the payload's length
//   10 n  the payload
//   .. 4  FNV-1a (32 bits) of all bytes before it
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/types.h"

// The path of the learner file name beside the statistics file; empty when
// there is no folder for the learner's files.
std::u16string PracticeFilePath(const hh::WCHAR* name);

// Days since 1970-01-01 of the platform clock's local date.
std::int64_t TodayNumber();
// A day number as "DD.MM.YYYY".
std::u16string DayText(std::int64_t day);

// The payload of a file's bytes when its letters, version, length (at most
// maxPayload) and checksum check out; false for damaged or foreign bytes.
bool ParseCheckedFile(const std::string& bytes, const char magic[4], unsigned version,
                      std::size_t maxPayload, std::string* payload);
// The bytes of a file with that payload.
std::string EncodeCheckedFile(const char magic[4], unsigned version, const std::string& payload);
// ParseCheckedFile of the file at path; false for a missing one too (and
// for one larger than the largest such file).
bool ReadCheckedFile(const std::u16string& path, const char magic[4], unsigned version,
                     std::size_t maxPayload, std::string* payload);

// Reads, changes and writes the file of a payload of fixed size under the
// file's lock, so that two programs changing it at once both keep their
// change: change gets the file's payload (payloadSize zero bytes for a
// missing or damaged file) and returns whether it changed it. The file is
// written in place (it fits in one page, so a killed program leaves the old
// bytes or the new); a missing file is made first, a damaged one replaced.
// change may be called twice: first with the file as it was last seen,
// outside the lock (when it changes nothing, nothing is written), then under
// the lock; it must look at nothing but the payload.
bool UpdateCheckedFile(const std::u16string& path, const char magic[4], unsigned version,
                       std::size_t payloadSize, const std::function<bool(std::string&)>& change);

// Little-endian numbers into and out of byte strings (Get* read within
// bounds the caller checked).
void PutLe(std::string& out, std::uint64_t value, int bytes);
std::uint64_t GetLe(const std::string& in, std::size_t at, int bytes);
