// An entry's plain bytes in memory, and those bytes written to a file in
// one write. Used where a file in the temporary directory must exist (the
// directory, the question file, the current picture) but the program needs
// its content too: reading it back would only copy the same bytes again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/container.h"
#include "platform/types.h"

// Reads the entry's bytes and unscrambles them into *bytes (resized to the
// bytes there were: fewer than the entry's size when the file is cut short).
// written tells how many; destinationFailed is never set. Uses the entry's
// stream when it has one, else opens the container's file for the read.
ExtractResult ReadEntryBytes(ContainerEntry& entry, ByteBuffer* bytes);
// The same into the size bytes at out (at most the entry's size are read).
ExtractResult ReadEntryInto(ContainerEntry& entry, std::uint8_t* out, std::size_t size);

// Creates or replaces the file with exactly these bytes: one unbuffered
// write. False when it cannot be created or take them all.
bool WriteWholeFile(const hh::WCHAR* path, const std::uint8_t* data, std::size_t size);

// Writes the bytes over an open binary stream from its start and cuts it to
// their length (the file is never emptied first). False on any failure.
bool RewriteStream(std::FILE* stream, const std::uint8_t* data, std::size_t size);
