#include "fetch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "fetch_unpack.h"
#include "import.h"
#include "net/download.h"
#include "platform/sys/text.h"
#include "set_name.h"
#include "work_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr char PREFIX[] = "vireskal-pack fetch: ";
// Bounds on a download: the collection is some tens of megabytes. The
// bytes received are counted, whatever the server announces; a transfer
// slower than LOW_SPEED_BYTES a second for LOW_SPEED_TIME_S ends (the
// internet component's rule), and so does one that takes longer than
// --max-time.
// The defaults are FetchOptions'; the options --max-bytes and --low-speed
// (left out of the help: they are for the command's tests) change them.
const long LOW_SPEED_BYTES = long(FetchOptions{}.lowSpeedBytes);
const long LOW_SPEED_TIME_S = long(FetchOptions{}.lowSpeedSeconds);
const long DEFAULT_MAX_TIME_S = FetchOptions{}.maxSeconds;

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

std::string Megabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

// A size in megabytes, or in bytes when it is less than one.
std::string SizeText(std::int64_t bytes) {
    return bytes < 1000000 ? std::to_string(bytes) + " bytes" : Megabytes(bytes);
}

// The bar on a terminal, redrawn at most ten times a second.
struct TerminalProgress {
    bool shown = false;
    std::chrono::steady_clock::time_point last{};
    void Show(std::int64_t now, std::int64_t total) {
        const auto at = std::chrono::steady_clock::now();
        if (now == 0 || (shown && at - last < std::chrono::milliseconds(100))) return;
        last = at;
        shown = true;
        if (total > 0) {
            constexpr int WIDTH = 30;
            const int filled = int(std::min<std::int64_t>(WIDTH, now * WIDTH / total));
            std::fprintf(stderr, "\rdownloading [%s%s] %3d%%  %s of %s   ",
                         std::string(std::size_t(filled), '#').c_str(),
                         std::string(std::size_t(WIDTH - filled), '.').c_str(),
                         int(now * 100 / total), Megabytes(now).c_str(), Megabytes(total).c_str());
        } else {
            std::fprintf(stderr, "\rdownloading %s   ", Megabytes(now).c_str());
        }
        std::fflush(stderr);
    }
};

bool Download(const std::string& url, const fs::path& file, const FetchOptions& options,
              const std::function<bool(std::int64_t, std::int64_t)>& progress, FetchFailure* kind,
              std::string* error) {
    DownloadLimits limits;
    limits.maxBytes = options.maxBytes;
    limits.maxSeconds = std::uint32_t(options.maxSeconds);
    limits.lowSpeedBytes = options.lowSpeedBytes;
    limits.lowSpeedSeconds = options.lowSpeedSeconds;
    const DownloadResult r = DownloadToFile(url, file, limits, progress);
    const std::string& detail = r.detail;
    switch (r.end) {
        case DownloadEnd::Done:
            return true;
        case DownloadEnd::Cancelled:
            *kind = FetchFailure::Cancelled;
            *error = "the download from " + url + " was cancelled";
            break;
        case DownloadEnd::NoComponent:
            *kind = FetchFailure::Other;
            *error = "cannot download " + url + ": " + detail;
            break;
        case DownloadEnd::TooLarge:
            *kind = FetchFailure::Damaged;
            *error = url + ": larger than " + SizeText(options.maxBytes) +
                     ", not a ticket collection";
            break;
        case DownloadEnd::HttpStatus:
            *kind = FetchFailure::Server;
            *error = url + ": the server answered HTTP " + std::to_string(r.status) +
                     (r.status == 404 ? " (nothing at that address)" : "");
            break;
        case DownloadEnd::Redirected:
            // The address itself is http or https: another protocol came
            // from a redirect.
            *kind = FetchFailure::Server;
            *error = url + ": redirected to an address that is not " +
                     (url.rfind("https://", 0) == 0 ? "secure" : "http or https") +
                     "; not followed (" + detail + ")";
            break;
        case DownloadEnd::TimedOut:
        case DownloadEnd::Cut:
            if (r.received > 0) {
                *kind = FetchFailure::Cut;
                *error = "the download from " + url + " was given up after " +
                         Megabytes(r.received) + ": " + detail;
                break;
            }
            [[fallthrough]];
        case DownloadEnd::Unreachable:
            *kind = FetchFailure::Unreachable;
            *error =
                "cannot reach " + url + ": " + detail +
                ". Is the computer online? Without a network, download the archive elsewhere and "
                "give it with --from FILE.";
            break;
        case DownloadEnd::WriteFailed:
            *kind = FetchFailure::Disk;
            *error = "cannot write " + (detail.empty() ? file.string() : detail);
            break;
        case DownloadEnd::Failed:
            *kind = FetchFailure::Other;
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
    std::string category = "A_B", from, out, maxTime, maxBytes, lowSpeedBytes, lowSpeedSeconds;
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
        if (a == "--low-speed" && i + 2 < argc) {
            lowSpeedBytes = argv[++i];
            lowSpeedSeconds = argv[++i];
            continue;
        }
        if (a == "--max-bytes" && i + 1 < argc) {
            maxBytes = argv[++i];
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
    FetchOptions options;
    // A whole number from 1 to most, or the default when not given.
    auto number = [](const std::string& text, long long most, long long* value) {
        if (text.empty()) return true;
        char* end = nullptr;
        errno = 0;
        const long long n = std::strtoll(text.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || n < 1 || n > most) return false;
        *value = n;
        return true;
    };
    long long bytes = options.maxBytes, speed = options.lowSpeedBytes,
              speedTime = options.lowSpeedSeconds;
    if (!number(maxBytes, options.maxBytes, &bytes)) {
        std::fprintf(stderr, "%s--max-bytes takes a number of bytes from 1 to %lld\n", PREFIX,
                     static_cast<long long>(options.maxBytes));
        return 2;
    }
    if (!number(lowSpeedBytes, 1 << 30, &speed) || !number(lowSpeedSeconds, 86400, &speedTime)) {
        std::fprintf(stderr, "%s--low-speed takes bytes a second and seconds, each from 1\n",
                     PREFIX);
        return 2;
    }
    options.maxBytes = bytes;
    options.lowSpeedBytes = std::uint32_t(speed);
    options.lowSpeedSeconds = std::uint32_t(speedTime);
    if (out.empty()) {
        out = hh::sys::Utf8Of(LearnerFilePath(u"container.bin"));
        if (out.empty()) {
            std::fprintf(stderr, "%sno place for the container: give -o OUT\n", PREFIX);
            return 1;
        }
    }

    options.category = category;
    options.from = from;
    options.withReference = withReference;
    options.out = out;
    options.maxSeconds = maxSeconds;
    options.verbose = verbose;
    TerminalProgress bar;
    if (isatty(STDERR_FILENO) == 1)
        options.progress = [&bar](FetchStage stage, std::int64_t now, std::int64_t total) {
            if (stage == FetchStage::Downloading) bar.Show(now, total);
            else if (bar.shown) {
                std::fputc('\n', stderr);
                bar.shown = false;
            }
            return true;
        };
    const FetchOutcome outcome = FetchCollection(options);
    if (bar.shown) std::fputc('\n', stderr);
    if (outcome.failure != FetchFailure::None) {
        std::size_t at = 0;
        while (at < outcome.error.size()) {
            std::size_t end = outcome.error.find('\n', at);
            if (end == std::string::npos) end = outcome.error.size();
            std::fprintf(stderr, "%s%s\n", PREFIX, outcome.error.substr(at, end - at).c_str());
            at = end + 1;
        }
        return 1;
    }
    std::printf("question set: %s\nthe program uses %s from its next start\n",
                outcome.setName.c_str(), out.c_str());
    return 0;
}

FetchOutcome FetchCollection(const FetchOptions& options) {
    FetchOutcome outcome;
    const std::string& category = options.category;
    const std::string& from = options.from;
    const bool print = options.print;
    auto fail = [&](FetchFailure kind, std::string text) {
        outcome.failure = kind;
        outcome.error = std::move(text);
        return outcome;
    };
    std::string error;
    WorkFolder work;
    if (!work.Make(&error)) return fail(FetchFailure::Disk, error);
    const bool defaultSource = from.empty();
    const std::string source = defaultSource ? DEFAULT_COLLECTION_URL : from;
    FoundCollection collection;
    std::error_code ec;
    bool unpacked = false;
    if (IsAddress(source)) {
        if (print) std::fprintf(stderr, "downloading %s\n", source.c_str());
        const fs::path archive = work.Path() / "collection.archive";
        FetchFailure kind = FetchFailure::Damaged;
        std::function<bool(std::int64_t, std::int64_t)> progress;
        if (options.progress)
            progress = [&options](std::int64_t now, std::int64_t total) {
                return options.progress(FetchStage::Downloading, now, total);
            };
        if (!Download(source, archive, options, progress, &kind, &error) ||
            !UnpackArchive(archive, category, work.Path(), &collection, &error)) {
            if (error.rfind(source, 0) != 0 && error.rfind("cannot reach", 0) != 0 &&
                error.rfind("the download", 0) != 0 && error.rfind("cannot ", 0) != 0)
                error = source + ": " + error;
            return fail(kind, error + "\nno container written");
        }
        unpacked = true;
    } else if (fs::is_directory(source, ec)) {
        if (!FindInFolder(source, category, &collection, &error))
            return fail(FetchFailure::Damaged, error + "\nno container written");
    } else if (fs::is_regular_file(source, ec)) {
        if (!UnpackArchive(source, category, work.Path(), &collection, &error))
            return fail(FetchFailure::Damaged, source + ": " + error + "\nno container written");
        unpacked = true;
    } else {
        return fail(FetchFailure::Other,
                    source + ": no such file or folder, and not an http:// or https:// address");
    }
    const std::string where =
        unpacked ? (collection.root.empty() ? std::string("the archive's top folder")
                                            : "the archive's " + collection.root)
                 : collection.root;
    if (print) {
        std::printf("collection: %s (%d ticket files of %s, %zu pictures)\n", where.c_str(),
                    collection.ticketFiles, category.c_str(), collection.pictureFiles.size());
        std::fflush(stdout);
    }
    if (options.progress && !options.progress(FetchStage::Importing, 0, -1))
        return fail(FetchFailure::Cancelled, "cancelled before the import");

    ImportJob job;
    job.category = category;
    job.tickets = collection.tickets.string();
    job.images = collection.images.string();
    job.out = options.out;
    job.name = CollectionSetName(category, SourceLabel(defaultSource, collection.root, source),
                                 collection.newest);
    job.verbose = options.verbose;
    if (options.withReference) job.reference = collection.reference.string();
    job.checkHeldPictures = true;
    job.heldPictures = collection.pictureFiles;
    std::string importErrors;
    if (!print) job.quietErrors = &importErrors;
    if (RunImportJob(job) != 0) {
        const bool disk = importErrors.rfind(options.out + ": ", 0) == 0;
        return fail(disk ? FetchFailure::Disk : FetchFailure::Damaged,
                    (importErrors.empty() || importErrors.back() == '\n' ? importErrors
                                                                          : importErrors + "\n") +
                        "the collection could not be imported; no container written");
    }
    outcome.failure = FetchFailure::None;
    outcome.setName = job.name;
    return outcome;
}
