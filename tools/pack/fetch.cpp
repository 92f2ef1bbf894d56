#include "fetch.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "fetch_unpack.h"
#include "import.h"
#include "platform/sys/text.h"
#include "set_name.h"
#include "work_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr char PREFIX[] = "vireskal-pack fetch: ";
// Bounds on a download: the collection is some tens of megabytes. The
// bytes received are counted, whatever the server announces; a transfer
// slower than LOW_SPEED_BYTES a second for LOW_SPEED_TIME_S ends, and so
// does one that takes longer than --max-time.
constexpr curl_off_t MAX_DOWNLOAD_BYTES = curl_off_t(1) << 30;
constexpr long CONNECT_TIMEOUT_S = 30;
constexpr long LOW_SPEED_BYTES = 1024;
constexpr long LOW_SPEED_TIME_S = 60;
constexpr long DEFAULT_MAX_TIME_S = 1800;

void Usage(std::FILE* out) {
    std::fprintf(
        out,
        "usage: vireskal-pack fetch [--category A_B|C_D] [--from URL|DIR|FILE] [-o OUT]\n"
        "                           [--max-time SECONDS] [--verbose] [--no-reference]\n"
        "Downloads the open collection of the official examination tickets, imports\n"
        "the tickets of one category and writes the container where the program uses\n"
        "it: beside the program when its folder is the learner's, otherwise in the\n"
        "learner's data folder ($XDG_DATA_HOME/vireskalen, ~/.local/share/vireskalen).\n"
        "  --category C   A_B (cars and motorcycles, the default) or C_D (lorries, buses)\n"
        "  --from SOURCE  an http(s) address of an archive (.tar.gz or .zip), a local\n"
        "                 archive, or a folder laid out like the collection\n"
        "                 (default: %s)\n"
        "  -o OUT         write the container to OUT instead\n"
        "  --max-time S   give up a download that takes longer than S seconds\n"
        "                 (default %ld); one slower than %ld bytes a second for %ld\n"
        "                 seconds is given up too\n"
        "  --verbose      list every warning of the import (otherwise one line per\n"
        "                 kind, with a count)\n"
        "  --no-reference leave the collection's signs, markings and fines out\n"
        "An existing container is replaced only by a complete new one: an archive\n"
        "that is damaged or ends early, or from which pictures of the collection\n"
        "could not be taken, writes nothing. CURL_CA_BUNDLE names a file of\n"
        "certificate authorities to trust instead of the system's.\n",
        DEFAULT_COLLECTION_URL, DEFAULT_MAX_TIME_S, LOW_SPEED_BYTES, LOW_SPEED_TIME_S);
}

bool IsAddress(const std::string& source) {
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

// --- Download ---------------------------------------------------------------

struct Transfer {
    std::FILE* out = nullptr;
    curl_off_t received = 0;
    bool tooLarge = false;
    bool showProgress = false;
    bool progressShown = false;
    std::chrono::steady_clock::time_point lastShown{};
};

std::size_t WriteChunk(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->received += curl_off_t(size * count);
    if (t->received > MAX_DOWNLOAD_BYTES) {
        t->tooLarge = true;
        return 0;  // ends the transfer
    }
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

bool Download(const std::string& url, const fs::path& file, long maxTime, std::string* error) {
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
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, LOW_SPEED_BYTES);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, LOW_SPEED_TIME_S);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, maxTime);
    if (const char* authorities = std::getenv("CURL_CA_BUNDLE"); authorities && *authorities)
        curl_easy_setopt(c, CURLOPT_CAINFO, authorities);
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
    if (transfer.tooLarge) {
        *error = url + ": larger than " + Megabytes(MAX_DOWNLOAD_BYTES) +
                 ", not a ticket collection";
        return false;
    }
    switch (result) {
        case CURLE_HTTP_RETURNED_ERROR: {
            long code = 0;
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
            *error = url + ": the server answered HTTP " + std::to_string(code) +
                     (code == 404 ? " (nothing at that address)" : "");
            break;
        }
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The address itself is http or https: another protocol came
            // from a redirect.
            *error = url + ": redirected to an address that is not " +
                     (url.rfind("https://", 0) == 0 ? "secure" : "http or https") +
                     "; not followed (" + detail + ")";
            break;
        case CURLE_OPERATION_TIMEDOUT: {
            curl_off_t got = 0;
            curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &got);
            if (got > 0) {
                *error = "the download from " + url + " was given up after " +
                         Megabytes(got) + ": " + detail;
                break;
            }
            [[fallthrough]];
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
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
    std::string category = "A_B", from, out, maxTime;
    bool verbose = false, withReference = true;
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
        if (a == "--verbose" || a == "-v") {
            verbose = true;
            continue;
        }
        if ((a == "--category" || a == "--from" || a == "-o" || a == "--output" ||
             a == "--max-time") &&
            i + 1 < argc) {
            (a == "--category" ? category
             : a == "--from"   ? from
             : a == "--max-time" ? maxTime
                                 : out) = argv[++i];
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
    long maxSeconds = DEFAULT_MAX_TIME_S;
    if (!maxTime.empty()) {
        char* end = nullptr;
        maxSeconds = std::strtol(maxTime.c_str(), &end, 10);
        if (*end != '\0' || maxSeconds < 1 || maxSeconds > 86400) {
            std::fprintf(stderr, "%s--max-time takes a number of seconds from 1 to 86400\n",
                         PREFIX);
            return 2;
        }
    }
    if (out.empty()) {
        out = hh::sys::Utf8Of(LearnerFilePath(u"container.bin"));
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
    FoundCollection collection;
    std::error_code ec;
    bool unpacked = false;
    if (IsAddress(source)) {
        std::fprintf(stderr, "downloading %s\n", source.c_str());
        const fs::path archive = work.Path() / "collection.archive";
        if (!Download(source, archive, maxSeconds, &error) ||
            !UnpackArchive(archive, category, work.Path(), &collection, &error)) {
            if (error.rfind(source, 0) != 0 && error.rfind("cannot reach", 0) != 0 &&
                error.rfind("the download", 0) != 0)
                error = source + ": " + error;
            std::fprintf(stderr, "%s%s\n%sno container written\n", PREFIX, error.c_str(), PREFIX);
            return 1;
        }
        unpacked = true;
    } else if (fs::is_directory(source, ec)) {
        if (!FindInFolder(source, category, &collection, &error)) {
            std::fprintf(stderr, "%s%s\n%sno container written\n", PREFIX, error.c_str(), PREFIX);
            return 1;
        }
    } else if (fs::is_regular_file(source, ec)) {
        if (!UnpackArchive(source, category, work.Path(), &collection, &error)) {
            std::fprintf(stderr, "%s%s: %s\n%sno container written\n", PREFIX, source.c_str(),
                         error.c_str(), PREFIX);
            return 1;
        }
        unpacked = true;
    } else {
        std::fprintf(stderr,
                     "%s%s: no such file or folder, and not an http:// or https:// address\n",
                     PREFIX, source.c_str());
        return 1;
    }
    const std::string where =
        unpacked ? (collection.root.empty() ? std::string("the archive's top folder")
                                            : "the archive's " + collection.root)
                 : collection.root;
    std::printf("collection: %s (%d ticket files of %s, %zu pictures)\n", where.c_str(),
                collection.ticketFiles, category.c_str(), collection.pictureFiles.size());
    std::fflush(stdout);

    ImportJob job;
    job.category = category;
    job.tickets = collection.tickets.string();
    job.images = collection.images.string();
    job.out = out;
    job.name = CollectionSetName(category, SourceLabel(defaultSource, collection.root, source),
                                 collection.newest);
    job.verbose = verbose;
    if (withReference) job.reference = collection.reference.string();
    job.checkHeldPictures = true;
    job.heldPictures = collection.pictureFiles;
    if (RunImportJob(job) != 0) {
        std::fprintf(stderr, "%sthe collection could not be imported; no container written\n",
                     PREFIX);
        return 1;
    }
    std::printf("question set: %s\nthe program uses %s from its next start\n", job.name.c_str(),
                out.c_str());
    return 0;
}
