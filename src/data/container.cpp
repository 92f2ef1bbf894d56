// Reading the data container: header, directory (written to "header.tmp"
// in the temporary directory, parsed from memory) and extraction of entries
// in chunks.
//
// A malformed directory makes OpenContainer fail rather than guess: a count
// beyond what the directory text can hold or beyond its lines, a line
// without ";", a line longer than the line buffer, a negative size, or an
// offset beyond what the format can address. A file that ends inside its
// 16-byte header, or cannot hold the directory its header announces, fails
// too. Entries that run past the end of the file (a copy cut short) are
// kept: extracting them yields the bytes that are there. Nothing is
// allocated before the count has been checked against the directory's
// length, which the file's size bounds.
#include "data/container.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "core/paths.h"
#include "data/entry_bytes.h"
#include "data/scramble.h"
#include "platform/system.h"

namespace {

// Size of an open stream in bytes, or -1: the file's own size where it has
// one (no seek to the end, which would read the file's last block).
long long StreamSize(std::FILE* stream) {
    if (const int file = fileno(stream); file >= 0) {
        struct stat st {};
        return fstat(file, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    }
    if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(stream);
    if (std::fseek(stream, 0, SEEK_SET) != 0) return -1;
    return size;
}

// The directory's lines, read from its bytes in memory as a line read of
// at most DIRECTORY_LINE_CHARS - 1 characters would take them from the
// file: each byte one character, up to and including a line feed.
class DirectoryLines {
public:
    DirectoryLines(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    // The next line as text (up to its first zero byte, its line feed
    // included): false at the end of the directory, or when the line does
    // not fit the line buffer (it neither ends in a line feed nor at the end).
    bool Next(std::string_view* text) {
        if (at_ >= size_) return false;
        const std::uint8_t* begin = bytes_ + at_;
        const std::size_t most = std::min<std::size_t>(size_ - at_, DIRECTORY_LINE_CHARS - 1);
        const void* feed = std::memchr(begin, '\n', most);
        const std::size_t raw =
            feed ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) - begin) + 1
                 : most;
        at_ += raw;
        const void* zero = std::memchr(begin, 0, raw);
        const std::size_t n =
            zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - begin) : raw;
        *text = std::string_view(reinterpret_cast<const char*>(begin), n);
        if (n > 0 && begin[n - 1] == '\n') return true;
        if (n + 1 < DIRECTORY_LINE_CHARS) return true;  // the last line, without a break
        return at_ >= size_;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The decimal value at the start of text, as the platform's conversion
// reads it (blanks, a sign, digits), saturating.
int DecimalOf(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool ReadDirectory(DataContainer& container, std::FILE* header, long long fileSize) {
    // Magic: a line read of at most six bytes, unscrambled by position.
    char magic[CONTAINER_MAGIC_SIZE + 1] = {};
    if (!std::fgets(magic, sizeof magic, header)) return false;
    ScrambleBytes(reinterpret_cast<std::uint8_t*>(magic), CONTAINER_MAGIC_SIZE, 0);
    if (std::strcmp(magic, CONTAINER_MAGIC) != 0) return false;
    if (fileSize < CONTAINER_HEADER_SIZE) return false;

    const int low = std::fgetc(header);
    const int high = std::fgetc(header);
    if (low == EOF || high == EOF) return false;
    const int length = ((low ^ ScrambleTable[6]) & 0xFF) + 256 * ((high ^ ScrambleTable[7]) & 0xFF);
    if (CONTAINER_HEADER_SIZE + static_cast<long long>(length) > fileSize) return false;

    const std::u16string directoryFile = TempFilePath(u"header.tmp");
    if (directoryFile.empty()) {
        // No usable temporary directory (none could be made, or its path is
        // too long): not a fault of the container.
        container.tempFailed = true;
        return false;
    }
    const hh::WCHAR* directoryPath = directoryFile.c_str();

    ContainerEntry directory;
    directory.container = &container;
    directory.stream = header;
    directory.offset = CONTAINER_HEADER_SIZE;
    directory.size = length;
    // "header.tmp" is written whole in one write; the lines are then read
    // from the same bytes in memory rather than from the file again.
    ByteBuffer bytes;
    const ExtractResult extracted = ReadEntryBytes(directory, &bytes);
    if (extracted.written != length || !WriteWholeFile(directoryPath, bytes.data(), bytes.size())) {
        // The header promised these bytes, so only the destination can be at fault.
        container.tempFailed = true;
        hh::DeleteFileW(directoryPath);
        return false;
    }

    bool ok = false;
    if (length > 0) {
        DirectoryLines lines(bytes.data(), bytes.size());
        std::string_view line;
        ok = lines.Next(&line);
        const int count = ok ? DecimalOf(line) : 0;
        // Each entry line takes at least two bytes (";" and its line feed,
        // the last one may lack the line feed).
        if (ok && count > 0 && static_cast<long long>(count) > length / 2 + 1) ok = false;
        std::unique_ptr<ContainerEntry[]> entries;
        if (ok && count > 0) entries = std::make_unique<ContainerEntry[]>(count);
        long long next = CONTAINER_HEADER_SIZE + static_cast<long long>(length);
        for (int i = 0; ok && i < count; ++i) {
            if (!lines.Next(&line)) {
                ok = false;
                break;
            }
            const std::size_t nameLength = line.find(';');
            if (nameLength == std::string_view::npos) {
                ok = false;
                break;
            }
            const int size = DecimalOf(line.substr(nameLength + 1));
            if (size < 0 || next + size > INT32_MAX) {
                ok = false;
                break;
            }
            ContainerEntry& entry = entries[i];
            entry.name = std::make_unique_for_overwrite<hh::WCHAR[]>(nameLength + 1);
            // Each byte one character.
            for (std::size_t k = 0; k < nameLength; ++k)
                entry.name[k] = static_cast<unsigned char>(line[k]);
            entry.name[nameLength] = 0;
            entry.size = size;
            entry.offset = static_cast<std::int32_t>(next);
            entry.container = &container;
            next += size;
        }
        if (ok) {
            container.fileSize = fileSize;
            container.entryCount = count > 0 ? count : 0;
            container.entries = std::move(entries);
        }
    }
    hh::DeleteFileW(directoryPath);
    return ok;
}

}  // namespace

bool OpenContainer(DataContainer& container) {
    if (!container.path) return false;
    container.mainStream.reset(hh::OpenRegularFileW(container.path.get(), "rb"));
    if (!container.mainStream) return false;
    // The header is read through the same stream: every later read through
    // it seeks to its entry first, so the position it leaves does not matter.
    std::FILE* header = container.mainStream.get();
    const long long fileSize = StreamSize(header);
    return fileSize >= 0 && std::fseek(header, 0, SEEK_SET) == 0 &&
           ReadDirectory(container, header, fileSize);
}

ContainerEntry* FindEntry(DataContainer& container, const hh::WCHAR* name) {
    if (!name || !container.entries) return nullptr;
    // Compared character by character: most names differ within their
    // first few characters, so no name's length is measured.
    for (int i = 0; i < container.entryCount; ++i) {
        const hh::WCHAR* a = container.entries[i].name.get();
        if (!a) continue;
        const hh::WCHAR* b = name;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b) return &container.entries[i];
    }
    return nullptr;
}

bool EntryComplete(const DataContainer& container, const ContainerEntry& entry) {
    return entry.size == 0 ||
           static_cast<long long>(entry.offset) + entry.size <= container.fileSize;
}

ExtractResult ExtractEntryInto(ContainerEntry& entry, std::FILE* out) {
    ExtractResult result;
    StreamHolder owned;
    if (!entry.stream) {
        if (!entry.container || !entry.container->path) return result;
        owned.reset(hh::OpenRegularFileW(entry.container->path.get(), "rb"));
        if (!owned) return result;
        entry.stream = owned.get();
    }
    std::FILE* in = entry.stream;
    if (std::fseek(in, entry.offset, SEEK_SET) == 0 && out && std::fseek(out, 0, SEEK_SET) == 0) {
        std::vector<std::uint8_t> buffer(
            static_cast<std::size_t>(std::clamp<std::int32_t>(entry.size, 1, EXTRACT_CHUNK_SIZE)));
        long long written = 0;
        for (;;) {
            const long long done = written;  // the stream's position less the offset
            if (done >= entry.size) break;
            const std::size_t want = done + EXTRACT_CHUNK_SIZE >= entry.size
                                         ? static_cast<std::size_t>(entry.size - done)
                                         : EXTRACT_CHUNK_SIZE;
            const std::size_t n = std::fread(buffer.data(), 1, want, in);
            if (n == 0) break;
            // The key depends only on the absolute position modulo 256.
            ScrambleBytes(
                buffer.data(), static_cast<std::int32_t>(n),
                static_cast<std::int32_t>((entry.offset + written) % SCRAMBLE_TABLE_SIZE));
            const std::size_t put = std::fwrite(buffer.data(), 1, n, out);
            written += static_cast<long long>(put);
            if (put != n) {
                result.destinationFailed = true;
                break;
            }
        }
        // What an earlier, longer content left behind goes.
        if (std::fflush(out) != 0 || !hh::TruncateStream(out, written))
            result.destinationFailed = true;
        result.written = written;
    } else if (!out) {
        result.destinationFailed = true;
    }
    if (owned) entry.stream = nullptr;
    return result;
}

ExtractResult ExtractEntryTo(ContainerEntry& entry, const hh::WCHAR* destination) {
    StreamHolder out(hh::OpenFileW(destination, "wb"));
    ExtractResult result = ExtractEntryInto(entry, out.get());
    if (out && std::fclose(out.release()) != 0) result.destinationFailed = true;
    return result;
}

void ExtractEntry(ContainerEntry& entry, const hh::WCHAR* destination) {
    ExtractEntryTo(entry, destination);
}
