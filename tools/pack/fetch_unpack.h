// fetch's reading of a collection: from an archive (.tar, .tar.gz and the
// like, .zip) only the ticket files and pictures of one category are
// unpacked into a working folder, within bounds on entries and bytes; or
// the collection is found in a folder as it stands.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

// One collection root: its ticket and picture folders.
struct FoundCollection {
    std::string root;  // the path before "questions/" and "images/" ("" at the top)
    std::filesystem::path tickets, images;
    // The root of the reference's files (signs/, markup/, penalties/ and
    // images/signs, images/markup); empty when the source has none of them.
    std::filesystem::path reference;
    int ticketFiles = 0;
    std::time_t newest = 0;  // the newest ticket file's time
    // The file names under the root's images/CATEGORY/ in the source,
    // whether or not they could be taken.
    std::set<std::string> pictureFiles;
};

struct UnpackLimits {
    long entries = 50000;                            // entries of any kind
    std::int64_t entryBytes = std::int64_t(64) << 20;  // one unpacked file
    std::int64_t unpackedBytes = std::int64_t(2) << 30;
    // Data of entries that are not taken and must be decompressed to be
    // passed over (a seekable archive passes over them without reading).
    std::int64_t skippedBytes = std::int64_t(1) << 30;
};

// Unpacks ROOT/questions/CATEGORY/tickets/*.json and ROOT/images/CATEGORY/*
// (and the reference's files, see ReferenceArchivePath) of the archive into work (names inside the archive only ever choose
// among those folders, never a path). Of several roots, the one with the
// most ticket files and then the shortest path is taken. Names are read as
// UTF-8 whatever the locale. A damaged archive, one that ends early (a tar
// without its end blocks, a zip without its central directory) or one past
// the limits gives false with a message in *error.
bool UnpackArchive(const std::filesystem::path& file, const std::string& category,
                   const std::filesystem::path& work, FoundCollection* found, std::string* error,
                   const UnpackLimits& limits = {});

// The collection in a folder: the folder itself or a folder inside it (an
// unpacked archive), by the same choice of root.
bool FindInFolder(const std::filesystem::path& dir, const std::string& category,
                  FoundCollection* found, std::string* error);
