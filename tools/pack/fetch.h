// Fetching the open collection of the official tickets: downloads it (or
// takes one given as an address, an archive or a folder), unpacks what the
// importer needs and imports it into a container. "vireskal-pack fetch" and
// the program's menu command share it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The public collection's current archive, fetched when no source is given.
inline constexpr char DEFAULT_COLLECTION_URL[] =
    "https://github.com/etspring/pdd_russia/archive/refs/heads/master.tar.gz";
// About how large that archive is (both categories' pictures), for those
// who are about to download it.
inline constexpr int DEFAULT_COLLECTION_MEGABYTES = 40;
// For tests: replaces DEFAULT_COLLECTION_URL where the program fetches.
inline constexpr char COLLECTION_ADDRESS_VARIABLE[] = "VK_COLLECTION_ADDRESS";

enum class FetchStage { Downloading, Importing };

// What went wrong, by what the learner can do about it.
enum class FetchFailure {
    None,
    Cancelled,
    Unreachable,  // no network, or nothing answers at the address
    Server,       // the server answered an error, or redirected where not followed
    Cut,          // the download ended early or took too long
    Damaged,      // not a collection that can be read or imported
    Disk,         // a file could not be written (a full disk)
    Other,
};

struct FetchOptions {
    std::string category = "A_B";  // A_B or C_D
    std::string from;              // address, archive or folder; empty: the public collection
    std::string out;               // the container to write (replaced only when complete)
    long maxSeconds = 1800;        // a download that takes longer is given up
    // A download that sends more bytes than this, announced or not, is
    // given up; so is one slower than lowSpeedBytes a second for
    // lowSpeedSeconds. The command's tests make them small.
    std::int64_t maxBytes = std::int64_t(1) << 30;
    std::uint32_t lowSpeedBytes = 1024;
    std::uint32_t lowSpeedSeconds = 60;
    bool verbose = false;          // every import warning (when printing)
    bool print = true;             // report on stdout and stderr as the command does
    bool withReference = true;     // keep the signs, markings and fines too
    // Between reads of a download (at least every tenth of a second) and at
    // the start of the import: bytes so far and the announced size (-1).
    // Returning false cancels; a cancel during the import writes nothing.
    std::function<bool(FetchStage, std::int64_t received, std::int64_t total)> progress;
};

struct FetchOutcome {
    FetchFailure failure = FetchFailure::Other;
    std::string error;    // what went wrong, in the command's words
    std::string setName;  // the written set's name
};

// Runs a whole fetch. The container is written only when everything
// succeeded; otherwise any existing one is left as it was.
FetchOutcome FetchCollection(const FetchOptions& options);

// argv[0] is "fetch"; the rest are its arguments:
//   [--category A_B|C_D] [--from URL|DIR|FILE] [-o OUT]
// Returns the process exit status: 0 when the container was written, 1 on
// an error (any existing container left as it was), 2 on a usage error.
int RunFetch(int argc, char** argv);
