// The program's resource table: strings, menu and menu bar, accelerators,
// the About dialog, the icon and the bitmaps. Registered for the executable's
// module by main() before the platform starts.
#pragma once

#include <cstddef>

#include "platform/resource.h"
#include "resources/resource_ids.h"

// The table, built on first use and kept for the whole process.
const hh::ResourceTable& ProgramResources();

// A file embedded at build time from src/resources/bitmaps/.
struct EmbeddedFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};
// Looks an embedded file up by name (for example "badge_1.bmp"); null when
// the build knows no such name.
const EmbeddedFile* FindEmbeddedFile(const char* name);

