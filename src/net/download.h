// A download of any size through the internet client component
// ("wininet.dll", loaded for the download and released at its end): the
// body goes to a file as it arrives, with the bytes received reported
// between reads and a way to stop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

enum class DownloadEnd {
    Done,         // the whole body is in the file
    Cancelled,    // the progress callback asked to stop
    NoComponent,  // the component is missing or lacks the download entry points
    Unreachable,  // the name did not resolve or nothing answered
    HttpStatus,   // the server answered an error status (status below)
    Redirected,   // redirected to a protocol that is not followed
    TimedOut,     // too slow or too long
    Cut,          // the connection ended before the body did
    TooLarge,     // more bytes than the limit
    WriteFailed,  // the file could not be written (a full disk)
    Failed,       // anything else (detail says what)
};

struct DownloadResult {
    DownloadEnd end = DownloadEnd::Failed;
    long status = 0;            // the HTTP status, when known
    std::int64_t received = 0;  // body bytes received
    std::string detail;         // the component's or the system's text of a failure
};

// Called after every read and while waiting for bytes (at least every
// READ_SLICE_MS): received so far and the announced size (-1 unknown).
// Returning false stops the download (DownloadEnd::Cancelled).
using DownloadProgress = std::function<bool(std::int64_t received, std::int64_t total)>;

struct DownloadLimits {
    std::int64_t maxBytes = std::int64_t(1) << 30;  // body bytes received, announced or not
    std::uint32_t maxSeconds = 1800;
    // Slower than lowSpeedBytes a second for lowSpeedSeconds: given up
    // (DownloadEnd::TimedOut).
    std::uint32_t lowSpeedBytes = 1024;
    std::uint32_t lowSpeedSeconds = 60;
};

// GETs url (http or https) into file, which is created or emptied; on any
// end but Done the file holds what came (the caller removes it).
DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& file,
                              const DownloadLimits& limits, const DownloadProgress& progress);
