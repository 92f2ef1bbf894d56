// Writing a file whole, for the platform's own files and the program's.
#pragma once

#include <cstddef>
#include <string>

namespace hh::sys {

// Writes path (UTF-8) whole: the bytes go into a file of a unique name beside
// it, are flushed to the disk when toDisk is set, and that file is renamed
// over path, so that path names the old file or the complete new one, never
// a part. The new file has what the umask allows of 0666, as one made by
// fopen. 0 on success, else the errno of the step that failed (the
// temporary file is gone then).
int WriteWholeFile(const std::string& path, const void* data, std::size_t size, bool toDisk);

}  // namespace hh::sys
