#include "fetch.h"

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "import.h"
#include "import_reference.h"
#include "platform/system.h"
#include "set_name.h"

namespace fs = std::filesystem;

namespace {

constexpr char PREFIX[] = "vireskal-pack fetch: ";
// Bounds on what a download or an archive may bring in: the collection is
// some tens of megabytes.
constexpr curl_off_t MAX_DOWNLOAD_BYTES = curl_off_t(1) << 30;
constexpr std::int64_t MAX_ENTRY_BYTES = std::int64_t(64) << 20;
constexpr std::int64_t MAX_UNPACKED_BYTES = std::int64_t(2) << 30;
constexpr long CONNECT_TIMEOUT_S = 30;
constexpr long STALL_TIMEOUT_S = 60;

void Usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: vireskal-pack fetch [--category A_B|C_D] [--from URL|DIR|FILE] [-o OUT]\n"
        "                          [--no-reference]\n"
        "Downloads the open collection of the official examination tickets, imports\n"
        "the tickets of one category and writes the container where the program uses\n"
        "it: beside the program when its folder is the learner's, otherwise in the\n"
        "learner's data folder ($XDG_DATA_HOME/vireskalen, ~/.local/share/vireskalen).\n"
        "  --category C   A_B (cars and motorcycles, the default) or C_D (lorries, buses)\n"
        "  --from SOURCE  an http(s) address of an archive (.tar.gz or .zip), a local\n"
        "                 archive, or a folder laid out like the collection\n"
        "                 (default: %s)\n"
        "  -o OUT         write the container to OUT instead\n"
        "  --no-reference leave the collection's signs, markings and fines out\n"
        "An existing container is replaced only by a complete new one.\n",
        DEFAULT_COLLECTION_URL);
}

std::string Utf8(const std::u16string& text) {
    const int n = static_cast<int>(text.size());
    std::string out(text.size() * 3, '\0');
    out.resize(static_cast<std::size_t>(hh::WideCharToMultiByte(
        hh::CP_UTF8, 0, text.data(), n, out.data(), static_cast<int>(out.size()))));
    return out;
}

bool IsAddress(const std::string& source) {
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

// A private working folder, removed with everything in it at the end.
class WorkFolder {
public:
    bool Make(std::string* error) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vireskal-fetch-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            *error =
                "cannot make a working folder in " + std::string(base && *base ? base : "/tmp");
            return false;
        }
        path_ = pattern;
        return true;
    }
    ~WorkFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// --- Download ---------------------------------------------------------------

struct Transfer {
    std::FILE* out = nullptr;
    bool showProgress = false;
    bool progressShown = false;
    std::chrono::steady_clock::time_point lastShown{};
};

std::size_t WriteChunk(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    return std::fwrite(data, size, count, t->out) * size;
}

std::string Megabytes(curl_off_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

int ShowProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    const auto at = std::chrono::steady_clock::now();
    if (now == 0 || (t->progressShown && at - t->lastShown < std::chrono::milliseconds(100)))
        return 0;
    t->lastShown = at;
    t->progressShown = true;
    if (total > 0) {
        constexpr int WIDTH = 30;
        const int filled = int(std::min<curl_off_t>(WIDTH, now * WIDTH / total));
        std::fprintf(stderr, "\rdownloading [%s%s] %3d%%  %s of %s   ",
                     std::string(std::size_t(filled), '#').c_str(),
                     std::string(std::size_t(WIDTH - filled), '.').c_str(), int(now * 100 / total),
                     Megabytes(now).c_str(), Megabytes(total).c_str());
    } else {
        std::fprintf(stderr, "\rdownloading %s   ", Megabytes(now).c_str());
    }
    std::fflush(stderr);
    return 0;
}

struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

bool Download(const std::string& url, const fs::path& file, std::string* error) {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, CurlCleanup> curl(ready ? curl_easy_init() : nullptr);
    if (!curl) {
        *error = "the download library cannot be started";
        return false;
    }
    Transfer transfer;
    transfer.out = std::fopen(file.c_str(), "wb");
    if (!transfer.out) {
        *error = "cannot write " + file.string();
        return false;
    }
    transfer.showProgress = isatty(STDERR_FILENO) == 1;
    char message[CURL_ERROR_SIZE] = "";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure address is never followed to an insecure one.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                     url.rfind("https://", 0) == 0 ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_S);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, STALL_TIMEOUT_S);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, MAX_DOWNLOAD_BYTES);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "vireskal-pack/1.0");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteChunk);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    if (transfer.showProgress) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ShowProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    }
    const CURLcode result = curl_easy_perform(c);
    if (transfer.progressShown) std::fputc('\n', stderr);
    const bool closed = std::fclose(transfer.out) == 0;
    if (result == CURLE_OK && closed) return true;
    const std::string detail = message[0] ? message : curl_easy_strerror(result);
    switch (result) {
        case CURLE_HTTP_RETURNED_ERROR: {
            long code = 0;
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
            *error = url + ": the server answered HTTP " + std::to_string(code) +
                     (code == 404 ? " (nothing at that address)" : "");
            break;
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            *error =
                "cannot reach " + url + ": " + detail +
                ". Is the computer online? Without a network, download the archive elsewhere and "
                "give it with --from FILE.";
            break;
        case CURLE_FILESIZE_EXCEEDED:
            *error = url + ": larger than " + Megabytes(MAX_DOWNLOAD_BYTES) +
                     ", not a ticket collection";
            break;
        case CURLE_OK:
            *error = "cannot write " + file.string();
            break;
        default:
            *error = "the download from " + url + " failed: " + detail;
            break;
    }
    return false;
}

// --- Unpacking --------------------------------------------------------------

struct ArchiveCleanup {
    void operator()(archive* a) const { archive_read_free(a); }
};

// One collection root inside an archive: its ticket and picture files.
struct Unpacked {
    std::string root;  // the archive's path before "questions/" and "images/"
    fs::path tickets, images;
    fs::path reference;  // the reference's files, when the archive has them
    int ticketFiles = 0;
    std::time_t newest = 0;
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

// Copies the current entry's data to a file; false with *error on a damaged
// archive or one past the bounds.
bool CopyEntry(archive* a, const fs::path& to, std::int64_t* unpacked, std::string* error) {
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
            *error = std::string("damaged or cut short: ") + archive_error_string(a);
            return false;
        }
        written += n;
        *unpacked += n;
        if (written > MAX_ENTRY_BYTES || *unpacked > MAX_UNPACKED_BYTES) {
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

// Unpacks the ticket files (ROOT/questions/CATEGORY/tickets/*.json) and the
// pictures (ROOT/images/CATEGORY/*) of an archive into work; names inside the
// archive only ever choose among those two folders, never a path.
bool Unpack(const fs::path& file, const std::string& category, const fs::path& work,
            Unpacked* found, std::string* error) {
    std::unique_ptr<archive, ArchiveCleanup> owner(archive_read_new());
    archive* a = owner.get();
    archive_read_support_filter_all(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, file.c_str(), 65536) != ARCHIVE_OK) {
        *error = std::string("not an archive that can be read (.tar.gz or .zip): ") +
                 archive_error_string(a);
        return false;
    }
    std::map<std::string, Unpacked> roots;
    std::int64_t unpacked = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) {
            *error = std::string("damaged or cut short: ") + archive_error_string(a);
            return false;
        }
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        if (!name) continue;
        const std::vector<std::string> parts = Components(name);
        const std::size_t n = parts.size();
        const bool ticket = n >= 4 && parts[n - 4] == "questions" && parts[n - 3] == category &&
                            parts[n - 2] == "tickets" &&
                            fs::path(parts[n - 1]).extension() == ".json";
        const bool picture = n >= 3 && parts[n - 3] == "images" && parts[n - 2] == category;
        std::size_t referenceRoot = 0;
        std::string referencePath;
        const bool reference = !ticket && !picture &&
                               ReferenceArchivePath(parts, &referenceRoot, &referencePath);
        if ((!ticket && !picture && !reference) || !UsableFileName(parts[n - 1])) continue;
        std::string root;
        const std::size_t rootParts = reference ? referenceRoot : n - (ticket ? 4 : 3);
        for (std::size_t i = 0; i < rootParts; ++i) root += parts[i] + "/";
        Unpacked& r = roots[root];
        if (r.tickets.empty()) {
            const fs::path base = work / std::to_string(roots.size());
            r.root = root;
            r.tickets = base / "tickets";
            r.images = base / "images";
            std::error_code ec;
            fs::create_directories(r.tickets, ec);
            fs::create_directories(r.images, ec);
            if (ec) {
                *error = "cannot write in " + work.string();
                return false;
            }
        }
        if (reference) {
            r.reference = r.tickets.parent_path() / "reference";
            const fs::path to = r.reference / referencePath;
            std::error_code ec;
            fs::create_directories(to.parent_path(), ec);
            if (ec || !CopyEntry(a, to, &unpacked, error)) {
                if (ec) *error = "cannot write in " + work.string();
                return false;
            }
            continue;
        }
        if (!CopyEntry(a, (ticket ? r.tickets : r.images) / parts[n - 1], &unpacked, error))
            return false;
        if (ticket) {
            ++r.ticketFiles;
            r.newest = std::max<std::time_t>(r.newest, archive_entry_mtime(entry));
        }
    }
    for (auto& [root, r] : roots) {
        if (r.ticketFiles > 0) {
            *found = r;
            return true;
        }
    }
    *error = "no tickets of category " + category + " in it (questions/" + category +
             "/tickets/Билет N.json)";
    return false;
}

// The collection's root in a folder: the folder itself or one folder inside
// it (an unpacked archive).
bool FindInFolder(const fs::path& dir, const std::string& category, Unpacked* found,
                  std::string* error) {
    std::vector<fs::path> candidates{dir};
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) candidates.push_back(it->path());
    std::sort(candidates.begin() + 1, candidates.end());
    for (const fs::path& root : candidates) {
        const fs::path tickets = root / "questions" / category / "tickets";
        if (fs::is_directory(tickets, ec)) {
            found->root = root.string();
            found->tickets = tickets;
            found->images = root / "images" / category;
            found->reference = root;
            found->newest = NewestTicketTime(tickets.string());
            return true;
        }
    }
    *error = dir.string() + ": no tickets of category " + category + " in it (questions/" +
             category + "/tickets/Билет N.json)";
    return false;
}

// The label of a source in the set's name: the public collection's name, or
// the last part of the root's path.
std::string SourceLabel(bool defaultSource, const std::string& root, const fs::path& source) {
    if (defaultSource) return "pdd_russia";
    fs::path p = fs::path(root).lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    if (!p.filename().empty() && p.filename() != ".") return p.filename().string();
    std::string stem = source.filename().string();
    for (const char* suffix : {".tar.gz", ".tgz", ".zip", ".tar"})
        if (stem.size() > std::strlen(suffix) &&
            stem.compare(stem.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            return stem.substr(0, stem.size() - std::strlen(suffix));
    return stem;
}

}  // namespace

int RunFetch(int argc, char** argv) {
    std::string category = "A_B", from, out;
    bool withReference = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        }
        if (a == "--no-reference") {
            withReference = false;
            continue;
        }
        if ((a == "--category" || a == "--from" || a == "-o" || a == "--output") && i + 1 < argc) {
            (a == "--category" ? category : a == "--from" ? from : out) = argv[++i];
            continue;
        }
        std::fprintf(stderr, "%s%s\n", PREFIX,
                     a[0] == '-' ? ("unknown option or missing value: " + a).c_str()
                                 : ("unexpected argument: " + a).c_str());
        Usage(stderr);
        return 2;
    }
    if (category != "A_B" && category != "C_D") {
        std::fprintf(stderr, "%s--category is A_B or C_D\n", PREFIX);
        return 2;
    }
    if (out.empty()) {
        out = Utf8(LearnerFilePath(u"container.bin"));
        if (out.empty()) {
            std::fprintf(stderr, "%sno place for the container: give -o OUT\n", PREFIX);
            return 1;
        }
    }

    std::string error;
    WorkFolder work;
    if (!work.Make(&error)) {
        std::fprintf(stderr, "%s%s\n", PREFIX, error.c_str());
        return 1;
    }
    const bool defaultSource = from.empty();
    const std::string source = defaultSource ? DEFAULT_COLLECTION_URL : from;
    Unpacked collection;
    std::error_code ec;
    if (IsAddress(source)) {
        std::fprintf(stderr, "downloading %s\n", source.c_str());
        const fs::path archive = work.Path() / "collection.archive";
        if (!Download(source, archive, &error) ||
            !Unpack(archive, category, work.Path(), &collection, &error)) {
            if (error.rfind(source, 0) != 0 && error.rfind("cannot reach", 0) != 0 &&
                error.rfind("the download", 0) != 0)
                error = source + ": " + error;
            std::fprintf(stderr, "%s%s\n%sno container written\n", PREFIX, error.c_str(), PREFIX);
            return 1;
        }
    } else if (fs::is_directory(source, ec)) {
        if (!FindInFolder(source, category, &collection, &error)) {
            std::fprintf(stderr, "%s%s\n%sno container written\n", PREFIX, error.c_str(), PREFIX);
            return 1;
        }
    } else if (fs::is_regular_file(source, ec)) {
        if (!Unpack(source, category, work.Path(), &collection, &error)) {
            std::fprintf(stderr, "%s%s: %s\n%sno container written\n", PREFIX, source.c_str(),
                         error.c_str(), PREFIX);
            return 1;
        }
    } else {
        std::fprintf(stderr,
                     "%s%s: no such file or folder, and not an http:// or https:// address\n",
                     PREFIX, source.c_str());
        return 1;
    }
    fs::create_directories(collection.images, ec);  // a collection without pictures still imports

    const std::string name = CollectionSetName(
        category, SourceLabel(defaultSource, collection.root, source), collection.newest);
    std::vector<std::string> args{"import",
                                  "--tickets",
                                  collection.tickets.string(),
                                  "--images",
                                  collection.images.string(),
                                  "--category",
                                  category,
                                  "-o",
                                  out,
                                  "--name",
                                  name};
    if (withReference && !collection.reference.empty()) {
        args.push_back("--reference");
        args.push_back(collection.reference.string());
    }
    std::vector<char*> argvImport;
    for (std::string& s : args) argvImport.push_back(s.data());
    argvImport.push_back(nullptr);
    const int status = RunImport(static_cast<int>(args.size()), argvImport.data());
    if (status != 0) {
        std::fprintf(stderr, "%sthe collection could not be imported; no container written\n",
                     PREFIX);
        return 1;
    }
    std::printf("question set: %s\nthe program uses %s from its next start\n", name.c_str(),
                out.c_str());
    return 0;
}
