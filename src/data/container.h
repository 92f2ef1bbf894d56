// The data container: a scrambled archive of named entries behind a 16-byte
// header ("FRUFRU", the directory length L, 8 reserved bytes) and a text
// directory of L bytes (line 1: the entry count; then one "name;size" line
// per entry). Entries follow back to back in directory order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "data/question_bank.h"
#include "platform/types.h"

constexpr char CONTAINER_MAGIC[] = "FRUFRU";
constexpr int CONTAINER_MAGIC_SIZE = 6;
constexpr int CONTAINER_HEADER_SIZE = 16;
constexpr int DIRECTORY_LINE_CHARS = 400;
constexpr int EXTRACT_CHUNK_SIZE = 50000;

class DataContainer;

struct ContainerEntry {
    DataContainer* container = nullptr;  // the owner; gives the file path
    std::FILE* stream = nullptr;         // set only while an extraction runs
    std::int32_t size = 0;
    std::int32_t offset = 0;  // absolute position of the first byte
    WideText name;
};

class DataContainer {
public:
    explicit DataContainer(WideText containerPath) : path(std::move(containerPath)) {}

    WideText path;
    StreamHolder mainStream;    // open for the container's whole life
    StreamHolder headerStream;  // never left open: the header is read through mainStream
    std::int32_t entryCount = 0;
    std::unique_ptr<ContainerEntry[]> entries;
    long long fileSize = 0;   // of the file when it was opened
    bool tempFailed = false;  // the temporary directory could not take "header.tmp"
};

// Opens the file, checks the magic and reads the directory (through the
// temporary file "header.tmp", deleted again). False when the file is
// missing, foreign, truncated, or its directory is malformed.
bool OpenContainer(DataContainer& container);
// The first entry in directory order whose name equals name exactly.
ContainerEntry* FindEntry(DataContainer& container, const hh::WCHAR* name);
// Writes the entry's plain bytes to destination, replacing it. Failures show
// only as an absent or short destination.
void ExtractEntry(ContainerEntry& entry, const hh::WCHAR* destination);

struct ExtractResult {
    long long written = 0;           // bytes that reached the destination
    bool destinationFailed = false;  // it could not be created or take them all
};
// ExtractEntry telling what happened: written is the entry's size exactly
// when it was extracted whole.
ExtractResult ExtractEntryTo(ContainerEntry& entry, const hh::WCHAR* destination);
// The same into an open stream (binary, writable), from its start and cut
// to the new length afterwards: the file is overwritten, never emptied
// first. The stream stays open.
ExtractResult ExtractEntryInto(ContainerEntry& entry, std::FILE* destination);
// Whether the file, as opened, holds the whole entry.
bool EntryComplete(const DataContainer& container, const ContainerEntry& entry);
