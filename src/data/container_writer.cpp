// Writing a data container: header, directory and entries, scrambled by
// absolute position, through a temporary file renamed over the target.
#include "data/container_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "data/container.h"
#include "data/scramble.h"

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Writes bytes scrambled for their position in the file, in blocks.
class ScrambledWriter {
public:
    explicit ScrambledWriter(std::FILE* out) : out_(out), block_(1 << 16) {}

    bool Write(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const std::size_t n = size < block_.size() ? size : block_.size();
            std::copy(data, data + n, block_.begin());
            ScrambleBytes(block_.data(), static_cast<std::int32_t>(n),
                          static_cast<std::int32_t>(position_ % SCRAMBLE_TABLE_SIZE));
            if (std::fwrite(block_.data(), 1, n, out_) != n) return false;
            position_ += n;
            data += n;
            size -= n;
        }
        return true;
    }

private:
    std::FILE* out_;
    std::vector<std::uint8_t> block_;
    unsigned long long position_ = 0;
};

}  // namespace

bool ContainerNameFits(const std::string& name) {
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == ';') return false;
    }
    return true;
}

bool WriteContainer(const std::string& outPath, const std::vector<ContainerInput>& entries,
                    std::string* error) {
    std::string directory = std::to_string(entries.size()) + "\n";
    unsigned long long total = CONTAINER_HEADER_SIZE;
    for (const ContainerInput& entry : entries) {
        if (!ContainerNameFits(entry.name)) {
            SetError(error,
                     "entry name \"" + entry.name + "\" is not printable ASCII without \";\"");
            return false;
        }
        directory += entry.name + ";" + std::to_string(entry.bytes.size()) + "\n";
        if (entry.name.size() + 12 >= DIRECTORY_LINE_CHARS) {
            SetError(error, "entry name \"" + entry.name + "\" is too long for the directory");
            return false;
        }
        total += entry.bytes.size();
    }
    if (directory.size() > 0xFFFF) {
        SetError(error, "the directory exceeds 65535 bytes");
        return false;
    }
    total += directory.size();
    if (total > static_cast<unsigned long long>(std::numeric_limits<std::int32_t>::max())) {
        SetError(error, "the container would exceed 2 GiB");
        return false;
    }

    std::vector<std::uint8_t> header(CONTAINER_HEADER_SIZE, 0);
    std::copy(CONTAINER_MAGIC, CONTAINER_MAGIC + CONTAINER_MAGIC_SIZE, header.begin());
    header[6] = static_cast<std::uint8_t>(directory.size() & 0xFF);
    header[7] = static_cast<std::uint8_t>(directory.size() >> 8);

    const std::string tempPath = outPath + ".tmp-" + std::to_string(getpid());
    std::FILE* out = std::fopen(tempPath.c_str(), "wb");
    if (!out) {
        SetError(error, "cannot create " + tempPath);
        return false;
    }
    ScrambledWriter writer(out);
    bool ok =
        writer.Write(header.data(), header.size()) &&
        writer.Write(reinterpret_cast<const std::uint8_t*>(directory.data()), directory.size());
    for (const ContainerInput& entry : entries) {
        if (!ok) break;
        ok = writer.Write(entry.bytes.data(), entry.bytes.size());
    }
    ok = std::fflush(out) == 0 && ok;
    ok = fsync(fileno(out)) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::remove(tempPath.c_str());
        SetError(error, "cannot write " + tempPath);
        return false;
    }
    if (std::rename(tempPath.c_str(), outPath.c_str()) != 0) {
        std::remove(tempPath.c_str());
        SetError(error, "cannot rename " + tempPath + " to " + outPath);
        return false;
    }
    return true;
}
