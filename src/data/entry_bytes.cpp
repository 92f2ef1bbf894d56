#include "data/entry_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "data/scramble.h"
#include "platform/system.h"

ExtractResult ReadEntryBytes(ContainerEntry& entry, ByteBuffer* bytes) {
    ExtractResult result;
    bytes->clear();
    StreamHolder owned;
    std::FILE* in = entry.stream;
    if (!in) {
        if (!entry.container || !entry.container->path) return result;
        owned.reset(hh::OpenFileW(entry.container->path.get(), "rb"));
        if (!owned) return result;
        in = owned.get();
    }
    if (entry.size <= 0 || std::fseek(in, entry.offset, SEEK_SET) != 0) return result;
    bytes->resize(static_cast<std::size_t>(entry.size));
    PrefaultForWrite(bytes->data(), bytes->size());
    const std::size_t n = std::fread(bytes->data(), 1, bytes->size(), in);
    bytes->resize(n);
    // The key depends only on the absolute position modulo 256.
    ScrambleBytes(bytes->data(), static_cast<std::int32_t>(n), entry.offset % SCRAMBLE_TABLE_SIZE);
    result.written = static_cast<long long>(n);
    return result;
}

bool WriteWholeFile(const hh::WCHAR* path, const std::uint8_t* data, std::size_t size) {
    StreamHolder out(hh::OpenFileW(path, "wb"));
    if (!out) return false;
    std::setvbuf(out.get(), nullptr, _IONBF, 0);
    bool ok = size == 0 || std::fwrite(data, 1, size, out.get()) == size;
    if (std::fclose(out.release()) != 0) ok = false;
    return ok;
}

bool RewriteStream(std::FILE* stream, const std::uint8_t* data, std::size_t size) {
    if (!stream || std::fseek(stream, 0, SEEK_SET) != 0) return false;
    if (size > 0 && std::fwrite(data, 1, size, stream) != size) return false;
    return std::fflush(stream) == 0 && hh::TruncateStream(stream, static_cast<long long>(size));
}

void PrefaultForWrite(void* block, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (at + page - 1) & ~(page - 1);
    const std::uintptr_t end = (at + size) & ~(page - 1);
    if (end > start + 4 * page)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}
