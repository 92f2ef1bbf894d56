#include "fetch_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "import_reference.h"
#include "set_name.h"

namespace fs = std::filesystem;

namespace {

struct ArchiveCleanup {
    void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive's message, which it does not always set.
std::string Detail(archive* a) {
    const char* text = archive_error_string(a);
    return text && *text ? text : "the archive ends in the middle of an entry";
}

// Names in archives are UTF-8 (a zip's flag, a pax header), and libarchive
// converts them to the locale's character set: while an object of this
// lives, the thread's locale reads UTF-8 whatever LANG says.
class Utf8Locale {
public:
    Utf8Locale() {
        utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (utf8_) previous_ = uselocale(utf8_);
    }
    ~Utf8Locale() {
        if (!utf8_) return;
        uselocale(previous_);
        freelocale(utf8_);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t utf8_ = locale_t(0);
    locale_t previous_ = locale_t(0);
};

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start && path.compare(start, end - start, ".") != 0)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool UsableFileName(const std::string& name) {
    return !name.empty() && name != ".." && name.size() <= 255 && name[0] != '.' &&
           name.find('\0') == std::string::npos;
}

std::string Megabytes(std::int64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Copies the current entry's data to a file; false with *error on a damaged
// archive or one past the bounds.
bool CopyEntry(archive* a, const fs::path& to, const UnpackLimits& limits, std::int64_t* unpacked,
               std::string* error) {
    std::ofstream out(to, std::ios::binary);
    if (!out) {
        *error = "cannot write " + to.string();
        return false;
    }
    std::int64_t written = 0;
    char buffer[65536];
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            *error = "damaged or cut short: " + Detail(a);
            return false;
        }
        written += n;
        *unpacked += n;
        if (written > limits.entryBytes || *unpacked > limits.unpackedBytes) {
            *error = "holds files far larger than a ticket collection's";
            return false;
        }
        out.write(buffer, n);
    }
    out.close();
    if (!out) {
        *error = "cannot write " + to.string();
        return false;
    }
    return true;
}

// The root with the most ticket files, then the shortest path.
const FoundCollection* BestRoot(const std::map<std::string, FoundCollection>& roots) {
    const FoundCollection* best = nullptr;
    for (const auto& [root, r] : roots) {
        if (r.ticketFiles == 0) continue;
        if (!best || r.ticketFiles > best->ticketFiles ||
            (r.ticketFiles == best->ticketFiles && r.root.size() < best->root.size()))
            best = &r;
    }
    return best;
}

std::string NoTickets(const std::string& category) {
    return "no tickets of category " + category + " in it (questions/" + category +
           "/tickets/Билет N.json)";
}

}  // namespace

bool UnpackArchive(const fs::path& file, const std::string& category, const fs::path& work,
                   FoundCollection* found, std::string* error, const UnpackLimits& limits) {
    Utf8Locale names;
    std::unique_ptr<archive, ArchiveCleanup> owner(archive_read_new());
    archive* a = owner.get();
    archive_read_support_filter_all(a);
    archive_read_support_format_tar(a);
    // The seekable reader, which starts at the central directory: a zip cut
    // short has none and is refused as a whole.
    archive_read_support_format_zip_seekable(a);
    if (archive_read_open_filename(a, file.c_str(), 65536) != ARCHIVE_OK) {
        char start[4] = {};
        std::ifstream in(file, std::ios::binary);
        in.read(start, sizeof start);
        *error = std::memcmp(start, "PK\3\4", 4) == 0
                     ? "damaged or cut short: a zip archive without its central directory"
                     : "not an archive that can be read (.tar.gz or .zip): " + Detail(a);
        return false;
    }
    std::map<std::string, FoundCollection> roots;
    std::int64_t unpacked = 0, skipped = 0;
    long entries = 0;
    int folders = 0;
    // The archive's position after the last entry's data: a tar that ends
    // there, without its end blocks, was cut short.
    la_int64_t boundary = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            *error = "damaged or cut short: " + Detail(a);
            return false;
        }
        if (++entries > limits.entries) {
            *error = "holds more than " + std::to_string(limits.entries) +
                     " entries, far more than a ticket collection";
            return false;
        }
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        bool take = false, ticket = false, reference = false;
        std::size_t referenceRoot = 0;
        std::string referencePath;
        std::vector<std::string> parts;
        if (name && archive_entry_filetype(entry) == AE_IFREG) {
            parts = Components(name);
            const std::size_t n = parts.size();
            ticket = n >= 4 && parts[n - 4] == "questions" && parts[n - 3] == category &&
                     parts[n - 2] == "tickets" && fs::path(parts[n - 1]).extension() == ".json";
            const bool picture = n >= 3 && parts[n - 3] == "images" && parts[n - 2] == category;
            reference = !ticket && !picture &&
                        ReferenceArchivePath(parts, &referenceRoot, &referencePath);
            take = (ticket || picture || reference) && UsableFileName(parts[n - 1]);
            if (picture) {
                std::string root;
                for (std::size_t i = 0; i + 3 < n; ++i) root += parts[i] + "/";
                roots[root].pictureFiles.insert(parts[n - 1]);
            }
        }
        const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        if (take && size > limits.entryBytes) {
            *error = "holds files far larger than a ticket collection's";
            return false;
        }
        if (!take) {
            // Passing over data costs reading it only behind a decompressing filter.
            if (archive_filter_count(a) > 1) skipped += std::max<la_int64_t>(0, size);
            if (skipped > limits.skippedBytes) {
                *error = "holds more than " + Megabytes(limits.skippedBytes) +
                         " of other files, far more than a ticket collection";
                return false;
            }
        } else {
            const std::size_t n = parts.size();
            std::string root;
            const std::size_t rootParts = reference ? referenceRoot : n - (ticket ? 4 : 3);
            for (std::size_t i = 0; i < rootParts; ++i) root += parts[i] + "/";
            FoundCollection& r = roots[root];
            if (r.tickets.empty()) {
                // One folder per root; create_directory never makes the work
                // folder itself again once an interrupt has removed it.
                const fs::path base = work / std::to_string(++folders);
                r.root = root;
                r.tickets = base / "tickets";
                r.images = base / "images";
                std::error_code ec;
                fs::create_directory(base, ec);
                if (!ec) fs::create_directory(r.tickets, ec);
                if (!ec) fs::create_directory(r.images, ec);
                if (ec) {
                    *error = "cannot write in " + work.string();
                    return false;
                }
            }
            fs::path to = (ticket ? r.tickets : r.images) / parts[n - 1];
            if (reference) {
                r.reference = r.tickets.parent_path() / "reference";
                to = r.reference / referencePath;
                std::error_code ec;
                fs::create_directories(to.parent_path(), ec);
                if (ec) {
                    *error = "cannot write in " + work.string();
                    return false;
                }
            }
            if (!CopyEntry(a, to, limits, &unpacked, error)) return false;
            if (ticket) {
                ++r.ticketFiles;
                r.newest = std::max<std::time_t>(r.newest, archive_entry_mtime(entry));
            }
        }
        if (archive_read_data_skip(a) < ARCHIVE_WARN) {
            *error = "damaged or cut short: " + Detail(a);
            return false;
        }
        boundary = archive_filter_bytes(a, 0);
    }
    if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR &&
        archive_filter_bytes(a, 0) == boundary) {
        *error = "cut short: the tar archive ends without its end blocks";
        return false;
    }
    const FoundCollection* best = BestRoot(roots);
    if (!best) {
        *error = NoTickets(category);
        return false;
    }
    *found = *best;
    return true;
}

bool FindInFolder(const fs::path& dir, const std::string& category, FoundCollection* found,
                  std::string* error) {
    std::vector<fs::path> candidates{dir};
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) candidates.push_back(it->path());
    std::map<std::string, FoundCollection> roots;
    for (const fs::path& root : candidates) {
        const fs::path tickets = root / "questions" / category / "tickets";
        if (!fs::is_directory(tickets, ec)) continue;
        FoundCollection r;
        r.root = root.string();
        r.tickets = tickets;
        r.images = root / "images" / category;
        r.reference = root;
        r.newest = NewestTicketTime(tickets.string());
        for (fs::directory_iterator it(tickets, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".json" && it->is_regular_file(ec)) ++r.ticketFiles;
        for (fs::directory_iterator it(r.images, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) r.pictureFiles.insert(it->path().filename().string());
        roots[r.root] = std::move(r);
    }
    const FoundCollection* best = BestRoot(roots);
    if (!best) {
        *error = dir.string() + ": " + NoTickets(category);
        return false;
    }
    *found = *best;
    return true;
}
