// The internet client component: the entry points of wininet_api.h on top of
// libcurl. A request is carried out in full when its address is opened; the
// body is kept in the pieces it arrived in and handed out by reads.
//
// A download request (INTERNET_FLAG_DOWNLOAD) is driven by its reads
// instead: each runs the transfer for at most a slice and hands out what
// arrived.
//
// The module keeps no state beyond its live handles (a list under a mutex)
// and each thread's last failure, so it can be loaded and released for each
// check.

#include "wininet_api.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system.h"

namespace {

// The limits of an ordinary request, in milliseconds. InternetOpenUrlW blocks its caller for the
// whole transfer, and the 10 seconds include the time spent connecting.
constexpr long CONNECT_TIMEOUT_MS = 3000;
constexpr long REQUEST_TIMEOUT_MS = 10000;
constexpr long MAX_REDIRECTS = 3;
// More of a body than this is not kept (the program reads 2000 bytes).
constexpr std::size_t MAX_BODY_BYTES = 1 << 20;
// Downloads.
constexpr long DOWNLOAD_CONNECT_TIMEOUT_S = 30;
constexpr long DOWNLOAD_MAX_REDIRECTS = 10;
// A download slower than 1024 bytes a second for 60 seconds is given up. Both numbers are defaults
// that InternetSetOptionW can replace on a root.
constexpr std::uint32_t LOW_SPEED_BYTES = 1024;
constexpr std::uint32_t LOW_SPEED_TIME_S = 60;
constexpr std::uint32_t DEFAULT_DOWNLOAD_TIME_LIMIT_S = 1800;

// Decides which entry points accept a handle: a root opens addresses and takes options, a request
// is read and queried.
enum class Kind { Root, Request };

}  // namespace

// A download in progress: an easy handle driven by a multi handle.
struct Download {
    // Either handle may be null when StartDownload fails halfway, so the destructor checks each
    // one.
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // Holds only what one round of the transfer delivered, since ReadDownload hands these bytes
    // out before it runs the transfer again.
    std::string arrived;  // received, not read yet
    std::size_t readOffset = 0;
    bool done = false;
    CURLcode result = CURLE_OK;
    // libcurl keeps a pointer to this array, so it has to live as long as the easy handle does.
    char errorText[CURL_ERROR_SIZE] = "";
    ~Download() {
        // The order matters to libcurl: the easy handle leaves the multi handle first, then is
        // freed, and the multi handle goes last.
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

// One type serves both kinds of handle. A request keeps no pointer to its root: what it needs is
// passed to libcurl when the address is opened.
struct InternetObject {
    Kind kind;
    std::string agent;                  // root: the User-Agent
    std::vector<std::string> pieces;    // request: the body as it arrived
    std::size_t piece = 0, offset = 0;  // request: read position
    // The sum of the sizes of the pieces. It never exceeds MAX_BODY_BYTES, which keeps the
    // subtraction in OnBody from wrapping around.
    std::size_t bodyBytes = 0;
    InternetObject* next = nullptr;  // list of live handles
    // The three limits are read when a download is opened, so a change affects later downloads and
    // not those already running.
    std::uint32_t downloadTimeLimit = DEFAULT_DOWNLOAD_TIME_LIMIT_S;  // root
    std::uint32_t lowSpeedBytes = LOW_SPEED_BYTES;                    // root
    std::uint32_t lowSpeedSeconds = LOW_SPEED_TIME_S;                 // root
    std::unique_ptr<Download> download;                               // download request
};

namespace {

// Also held around libcurl's global set-up and clean-up, so that neither can overlap a change of
// the root count.
std::mutex liveMutex;  // guards the two below
InternetObject* liveHandles = nullptr;
int liveRoots = 0;
// Plain arrays: a thread-local object with a destructor would keep the
// module from being unloaded.
constexpr std::size_t ERROR_TEXT_CHARS = 512;
thread_local char16_t lastError[ERROR_TEXT_CHARS];
// Counts characters without a terminator; the stored text has none. A success does not reset the
// error, so it has meaning only right after a call that failed.
thread_local std::size_t lastErrorLength = 0;
thread_local std::uint32_t lastErrorNumber = 0;

// Compares addresses without reading through the pointer, so a closed handle or a stray value can
// be tested. The lock ends with the call: a handle must not be closed on one thread while another
// still uses it.
bool IsLive(const InternetObject* object) {
    std::lock_guard<std::mutex> lock(liveMutex);
    for (const InternetObject* o = liveHandles; o; o = o->next)
        if (o == object) return true;
    return false;
}

// Puts the object at the head of the list. From then on InternetCloseHandle is what frees it, so
// the opener gives up its own ownership.
void Track(InternetObject* object) {
    std::lock_guard<std::mutex> lock(liveMutex);
    object->next = liveHandles;
    liveHandles = object;
}

// False when the object was not live (closed already, or never a handle).
bool Untrack(InternetObject* object) {
    std::lock_guard<std::mutex> lock(liveMutex);
    // Walks the links rather than the objects, so taking out the first object updates liveHandles
    // with the same assignment as any other.
    for (InternetObject** link = &liveHandles; *link; link = &(*link)->next)
        if (*link == object) {
            *link = object->next;
            return true;
        }
    return false;
}

// UTF-16 to UTF-8 by the platform's own conversion (built into this module).
std::string ToUtf8(const char16_t* text) {
    if (!text || !*text) return {};
    const int length = static_cast<int>(hh::WideLength(text));
    // Converts in two passes: the first call has no output buffer and gives the byte count, the
    // second fills a string of that size.
    std::string out(
        static_cast<std::size_t>(hh::WideCharToMultiByte(hh::CP_UTF8, 0, text, length, nullptr, 0)),
        '\0');
    hh::WideCharToMultiByte(hh::CP_UTF8, 0, text, length, out.data(), static_cast<int>(out.size()));
    return out;
}

// Stores one character per byte and turns each byte outside ASCII into a question mark, so a
// two-byte UTF-8 letter becomes two of them. Text is cut at 511 characters, so a caller's buffer
// of 512 always has room for it and its terminator.
void SetError(const std::string& text, std::uint32_t number = ERROR_INTERNET_INTERNAL_ERROR) {
    lastErrorNumber = number;
    lastErrorLength = 0;
    for (unsigned char c : text) {
        if (lastErrorLength == ERROR_TEXT_CHARS - 1) break;
        lastError[lastErrorLength++] = c < 0x80 ? char16_t(c) : u'?';
    }
}

// Called by libcurl for each part of an ordinary request's body. With 1048000 bytes kept and 1448
// arriving, room is 576: that many are stored and 0 is returned, which makes libcurl end with
// CURLE_WRITE_ERROR. InternetOpenUrlW recognises this case by the full body.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* request = static_cast<InternetObject*>(context);
    const std::size_t n = size * count;
    const std::size_t room = MAX_BODY_BYTES - request->bodyBytes;
    if (n > 0 && room > 0) {
        request->pieces.emplace_back(data, std::min(n, room));
        request->bodyBytes += std::min(n, room);
    }
    // Past the limit, stop the transfer; what was kept is the body.
    return n <= room ? n : 0;
}

// Lets a unique_ptr free the easy handle on every way out of InternetOpenUrlW.
struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Runs inside curl_multi_perform. It has no size limit, because the reads empty the buffer as the
// transfer goes on.
std::size_t OnDownloadBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* download = static_cast<Download*>(context);
    download->arrived.append(data, size * count);
    return size * count;
}

std::uint32_t ErrorNumberOf(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        // Arises only for downloads, which set CURLOPT_FAILONERROR. An ordinary request to a
        // missing page succeeds and its body is the server's error page.
        case CURLE_HTTP_RETURNED_ERROR:
            return ERROR_INTERNET_HTTP_STATUS;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        // These four mean that the connection broke after it was made, or ended before the whole
        // answer came.
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
            return ERROR_INTERNET_CONNECTION_ABORTED;
        default:
            return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Sets up a download request of address (nothing is sent yet).
bool StartDownload(InternetObject* root, const std::string& address, InternetObject* request) {
    // Owned here until the end, so each failing return also frees whichever libcurl handles were
    // made.
    auto d = std::make_unique<Download>();
    d->easy = curl_easy_init();
    d->multi = curl_multi_init();
    if (!d->easy || !d->multi) {
        SetError("the HTTP library could not start a request");
        return false;
    }
    CURL* c = d->easy;
    // libcurl copies string options, so the address need not outlive this call.
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure address is never followed to an insecure one.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                     address.rfind("https://", 0) == 0 ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, DOWNLOAD_MAX_REDIRECTS);
    // Makes a status of 400 or above fail the transfer; otherwise the server's error page would be
    // handed out as the downloaded data.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, DOWNLOAD_CONNECT_TIMEOUT_S);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, long(root->lowSpeedBytes));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(root->lowSpeedSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(root->downloadTimeLimit));
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // direct: ignore proxy variables
    // The curl tool reads this variable but the library does not, so it has to be passed on here.
    if (const char* authorities = std::getenv("CURL_CA_BUNDLE"); authorities && *authorities)
        curl_easy_setopt(c, CURLOPT_CAINFO, authorities);
    curl_easy_setopt(c, CURLOPT_USERAGENT, root->agent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnDownloadBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->errorText);
    // Only attaches the request. The connection starts with the first read, so an unreachable host
    // shows up there and not when the address is opened.
    if (curl_multi_add_handle(d->multi, c) != CURLM_OK) {
        SetError("the HTTP library could not start a request");
        return false;
    }
    // Moving the pointer leaves the Download at the same address, which libcurl holds for the body
    // callback and the error text.
    request->download = std::move(d);
    return true;
}

// Runs a download until bytes are there, it ends, or a slice has passed.
int ReadDownload(Download& d, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead) {
    // The time limit of this one call. The transfer advances only inside such calls, so the caller
    // has to keep reading for it to progress.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(READ_SLICE_MS);
    for (;;) {
        // Checked before the end of the transfer, so bytes received ahead of a failure are still
        // delivered first. With 5000 bytes waiting, reads of 2000 give 2000, 2000 and 1000, and
        // then the buffer starts again empty.
        if (d.readOffset < d.arrived.size()) {
            const std::size_t n = std::min<std::size_t>(bytesToRead, d.arrived.size() - d.readOffset);
            std::memcpy(buffer, d.arrived.data() + d.readOffset, n);
            d.readOffset += n;
            if (d.readOffset == d.arrived.size()) {
                d.arrived.clear();
                d.readOffset = 0;
            }
            *bytesRead = std::uint32_t(n);
            return 1;
        }
        // Success with a count of 0, set by InternetReadFile, marks the end. Since the result
        // stays stored, further reads give the same answer.
        if (d.done) {
            if (d.result == CURLE_OK) return 1;
            SetError(d.errorText[0] ? d.errorText : curl_easy_strerror(d.result),
                     ErrorNumberOf(d.result));
            return 0;
        }
        if (bytesToRead == 0) return 1;
        int running = 0;
        // A failure of the multi handle itself is recorded as the end of the transfer, and the
        // next turn of the loop reports it like any other.
        if (curl_multi_perform(d.multi, &running) != CURLM_OK) {
            d.done = true;
            d.result = CURLE_FAILED_INIT;
            continue;
        }
        int left = 0;
        // libcurl reports the end of a transfer just once, so the result is saved in the Download
        // for later reads.
        while (CURLMsg* m = curl_multi_info_read(d.multi, &left))
            if (m->msg == CURLMSG_DONE) {
                d.done = true;
                d.result = m->data.result;
            }
        if (d.done || !d.arrived.empty()) continue;
        const auto now = std::chrono::steady_clock::now();
        // Not a real failure: the call returns 0 with ERROR_IO_PENDING, the transfer stays intact,
        // and the caller is to read again.
        if (now >= until) {
            SetError("no bytes yet", ERROR_IO_PENDING);
            return 0;
        }
        // The conversion drops fractions, so under a millisecond left gives 0. Waiting at least 1
        // keeps the loop from spinning until the slice is over.
        const int wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
        curl_multi_poll(d.multi, nullptr, 0, std::max(1, wait), nullptr);
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HINTERNET InternetOpenW(const char16_t* agent,
                                                               std::uint32_t accessType,
                                                               const char16_t* /*proxyName*/,
                                                               const char16_t* /*proxyBypass*/,
                                                               std::uint32_t /*flags*/) {
    if (accessType != INTERNET_OPEN_TYPE_DIRECT) {
        SetError("only direct connections are supported");
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(liveMutex);
        // The first root sets libcurl up. If that fails the count stays 0, so the next attempt
        // tries again.
        if (liveRoots == 0 && curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            SetError("the HTTP library could not be initialised");
            return nullptr;
        }
        ++liveRoots;
    }
    auto* root = new InternetObject();
    root->kind = Kind::Root;
    root->agent = ToUtf8(agent);
    Track(root);
    return root;
}

__attribute__((visibility("default"))) HINTERNET InternetOpenUrlW(
    HINTERNET internet, const char16_t* url, const char16_t* /*headers*/,
    std::uint32_t /*headersLength*/, std::uint32_t flags, std::uintptr_t /*context*/) {
    // IsLive has to come first, since only a live handle may be read for its kind.
    if (!IsLive(internet) || internet->kind != Kind::Root || !url) {
        SetError("invalid handle", ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    if (flags & INTERNET_FLAG_DOWNLOAD) {
        auto request = std::make_unique<InternetObject>();
        request->kind = Kind::Request;
        // On failure the request is freed here and never enters the list; SetError has already
        // been called.
        if (!StartDownload(internet, ToUtf8(url), request.get())) return nullptr;
        Track(request.get());
        return request.release();
    }
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        SetError("the HTTP library could not start a request");
        return nullptr;
    }
    auto request = std::make_unique<InternetObject>();
    request->kind = Kind::Request;
    const std::string address = ToUtf8(url);
    char errorText[CURL_ERROR_SIZE] = "";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, CONNECT_TIMEOUT_MS);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, REQUEST_TIMEOUT_MS);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // direct: ignore proxy variables
    curl_easy_setopt(c, CURLOPT_USERAGENT, internet->agent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // Blocks until the body is complete, a limit is hit or the transfer fails. Later reads only
    // copy from memory.
    const CURLcode rc = curl_easy_perform(c);
    // Reaching the size limit counts as success: a body of 3 MiB gives a handle to its first 1
    // MiB.
    const bool cut = rc == CURLE_WRITE_ERROR && request->bodyBytes == MAX_BODY_BYTES;
    if (rc != CURLE_OK && !cut) {
        // libcurl does not fill the error text for every failure, so the general text for the code
        // stands in.
        SetError(errorText[0] ? errorText : curl_easy_strerror(rc), ErrorNumberOf(rc));
        return nullptr;
    }
    Track(request.get());
    return request.release();
}

__attribute__((visibility("default"))) int InternetReadFile(HINTERNET request, void* buffer,
                                                            std::uint32_t bytesToRead,
                                                            std::uint32_t* bytesRead) {
    // Cleared before any check, so a failed read or the end of the body leaves a count of 0.
    if (bytesRead) *bytesRead = 0;
    if (!IsLive(request) || request->kind != Kind::Request || !bytesRead ||
        (!buffer && bytesToRead > 0)) {
        SetError("invalid handle", ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return 0;
    }
    if (request->download) return ReadDownload(*request->download, buffer, bytesToRead, bytesRead);
    while (request->piece < request->pieces.size() &&
           request->offset >= request->pieces[request->piece].size()) {
        ++request->piece;
        request->offset = 0;
    }
    if (request->piece >= request->pieces.size() || bytesToRead == 0) return 1;
    const std::string& piece = request->pieces[request->piece];
    // A read never crosses from one piece into the next, so a short count is not the end. For
    // pieces of 1500 and 700 bytes, reads of 2000 give 1500, 700 and then 0.
    const std::size_t n = std::min<std::size_t>(bytesToRead, piece.size() - request->offset);
    std::memcpy(buffer, piece.data() + request->offset, n);
    request->offset += n;
    *bytesRead = std::uint32_t(n);
    return 1;
}

__attribute__((visibility("default"))) int InternetCloseHandle(HINTERNET handle) {
    // Taking the handle off the list first means that a second close finds nothing and cannot free
    // the object again.
    if (!Untrack(handle)) {
        SetError("invalid handle", ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return 0;
    }
    // Read now because the object is gone after the next line.
    const bool root = handle->kind == Kind::Root;
    // Closing a download that is still running abandons it. This comes before the global clean-up
    // because libcurl's handles must be freed first; for the same reason, close downloads before
    // the last root.
    delete handle;
    std::lock_guard<std::mutex> lock(liveMutex);
    if (root && --liveRoots == 0) curl_global_cleanup();
    return 1;
}

__attribute__((visibility("default"))) int HttpQueryInfoW(HINTERNET request,
                                                          std::uint32_t infoLevel, void* buffer,
                                                          std::uint32_t* bufferLength,
                                                          std::uint32_t* /*index*/) {
    // Only a download keeps its easy handle, so an ordinary request cannot be asked for its status
    // or length.
    if (!IsLive(request) || request->kind != Kind::Request || !request->download) {
        SetError("invalid handle", ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return 0;
    }
    if (!buffer || !bufferLength || *bufferLength < sizeof(std::uint32_t) ||
        (infoLevel & HTTP_QUERY_FLAG_NUMBER) == 0) {
        SetError("a number query takes a buffer of four bytes");
        return 0;
    }
    CURL* c = request->download->easy;
    // Stays negative when the answer is unknown: no response yet, no length announced by the
    // server, or a query that is not handled here.
    curl_off_t value = -1;
    switch (infoLevel & ~HTTP_QUERY_FLAG_NUMBER) {
        case HTTP_QUERY_STATUS_CODE: {
            long code = 0;
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
            if (code > 0) value = code;
            break;
        }
        case HTTP_QUERY_CONTENT_LENGTH:
            curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &value);
            break;
        default:
            break;
    }
    if (value < 0) {
        SetError("not known", ERROR_HTTP_HEADER_NOT_FOUND);
        return 0;
    }
    // A length that does not fit in 32 bits is reported as the largest number, so 5 GiB gives
    // 0xFFFFFFFF.
    const std::uint32_t number = value > 0xFFFFFFFF ? 0xFFFFFFFFu : std::uint32_t(value);
    std::memcpy(buffer, &number, sizeof number);
    *bufferLength = sizeof number;
    return 1;
}

__attribute__((visibility("default"))) int InternetSetOptionW(HINTERNET internet,
                                                              std::uint32_t option, void* buffer,
                                                              std::uint32_t bufferLength) {
    if (!IsLive(internet) || internet->kind != Kind::Root) {
        SetError("invalid handle", ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return 0;
    }
    if (option == INTERNET_OPTION_LOW_SPEED_LIMIT && buffer &&
        bufferLength == 2 * sizeof(std::uint32_t)) {
        // The first number is bytes per second, the second is seconds. They are copied out because
        // the buffer need not be aligned for 32-bit access.
        std::uint32_t limit[2] = {};
        std::memcpy(limit, buffer, sizeof limit);
        // libcurl takes 0 as switching the check off, so a stalled download could then hang on
        // until its overall time limit.
        if (limit[0] == 0 || limit[1] == 0) {
            SetError("a low speed limit of 0");
            return 0;
        }
        internet->lowSpeedBytes = limit[0];
        internet->lowSpeedSeconds = limit[1];
        return 1;
    }
    if (option != INTERNET_OPTION_DOWNLOAD_TIME_LIMIT || !buffer ||
        bufferLength != sizeof(std::uint32_t)) {
        SetError("unknown option");
        return 0;
    }
    std::uint32_t seconds = 0;
    std::memcpy(&seconds, buffer, sizeof seconds);
    // To libcurl 0 means no limit at all, so it is refused and the earlier limit stays.
    if (seconds == 0) {
        SetError("a time limit of 0 seconds");
        return 0;
    }
    internet->downloadTimeLimit = seconds;
    return 1;
}

__attribute__((visibility("default"))) int InternetGetLastResponseInfoW(
    std::uint32_t* error, char16_t* buffer, std::uint32_t* bufferLength) {
    // The number is given even when the text does not fit or no length pointer is passed.
    if (error) *error = lastErrorNumber;
    if (!bufferLength) return 0;
    // A refusal gives the size needed with the terminator, a success the length without it. For
    // the 12 characters of "no bytes yet", a buffer of 12 is refused with 13, and one of 13 is
    // filled and reports 12.
    if (!buffer || *bufferLength <= lastErrorLength) {
        *bufferLength = std::uint32_t(lastErrorLength + 1);
        return 0;
    }
    std::copy(lastError, lastError + lastErrorLength, buffer);
    buffer[lastErrorLength] = 0;
    *bufferLength = std::uint32_t(lastErrorLength);
    return 1;
}

}  // extern "C"
