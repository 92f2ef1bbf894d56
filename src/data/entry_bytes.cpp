#include "data/entry_bytes.h"


#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "data/scramble.h"
#include "platform/system.h"

namespace {

// The stream the entry is read through: its own, else the container's file
// opened into owned; null when there is none.
std::FILE* EntryStream(ContainerEntry& entry, StreamHolder& owned) {
    if (entry.stream) return entry.stream;
    if (!entry.container || !entry.container->path) return nullptr;
    owned.reset(hh::OpenFileW(entry.container->path.get(), "rb"));
    return owned.get();
}

// Reads up to size bytes of the entry from in, positioned at its start, and
// unscrambles them.
std::size_t ReadAndUnscramble(const ContainerEntry& entry, std::FILE* in, std::uint8_t* out,
                              std::size_t size) {
    const std::size_t n = std::fread(out, 1, size, in);
    // The key depends only on the absolute position modulo 256.
    ScrambleBytes(out, static_cast<std::int32_t>(n), entry.offset % SCRAMBLE_TABLE_SIZE);
    return n;
}

}  // namespace

ExtractResult ReadEntryBytes(ContainerEntry& entry, ByteBuffer* bytes) {
    ExtractResult result;
    bytes->clear();
    StreamHolder owned;
    std::FILE* in = EntryStream(entry, owned);
    if (!in || entry.size <= 0) return result;
    bytes->resize(static_cast<std::size_t>(entry.size));
    PrefaultForWrite(bytes->data(), bytes->size());
    // One positioned read of the whole entry where the stream has a file
    // (its position and buffer untouched: every read through it seeks first).
    if (const int file = fileno(in); file >= 0) {
        const long long got = hh::ReadFileAt(file, bytes->data(), bytes->size(), entry.offset);
        const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
        ScrambleBytes(bytes->data(), static_cast<std::int32_t>(n),
                      entry.offset % SCRAMBLE_TABLE_SIZE);
        bytes->resize(n);
        result.written = static_cast<long long>(n);
        return result;
    }
    if (std::fseek(in, entry.offset, SEEK_SET) != 0) {
        bytes->clear();
        return result;
    }
    bytes->resize(ReadAndUnscramble(entry, in, bytes->data(), bytes->size()));
    result.written = static_cast<long long>(bytes->size());
    return result;
}

ExtractResult ReadEntryInto(ContainerEntry& entry, std::uint8_t* out, std::size_t size) {
    ExtractResult result;
    StreamHolder owned;
    std::FILE* in = EntryStream(entry, owned);
    if (!in || entry.size <= 0) return result;
    const std::size_t want = std::min(size, static_cast<std::size_t>(entry.size));
    // One positioned read where the stream has a file, as in ReadEntryBytes.
    if (const int file = fileno(in); file >= 0) {
        const long long got = hh::ReadFileAt(file, out, want, entry.offset);
        const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
        ScrambleBytes(out, static_cast<std::int32_t>(n), entry.offset % SCRAMBLE_TABLE_SIZE);
        result.written = static_cast<long long>(n);
        return result;
    }
    if (std::fseek(in, entry.offset, SEEK_SET) != 0) return result;
    result.written = static_cast<long long>(ReadAndUnscramble(entry, in, out, want));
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
