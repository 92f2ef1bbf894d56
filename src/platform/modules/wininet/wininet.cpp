// The internet client component: the entry points of wininet_api.h on top of
// libcurl. A request is carried out in full when its address is opened; the
// body is kept in the pieces it arrived in and handed out by reads.
//
// Every call comes from the program's one thread. The module keeps no state
// beyond its live handles, so it can be loaded and released for each check.

#include "wininet_api.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

namespace {

constexpr long CONNECT_TIMEOUT_MS = 3000;
constexpr long REQUEST_TIMEOUT_MS = 10000;
constexpr long MAX_REDIRECTS = 3;
// More of a body than this is not kept (the program reads 2000 bytes).
constexpr std::size_t MAX_BODY_BYTES = 1 << 20;

enum class Kind { Root, Request };

}  // namespace

struct InternetObject {
    Kind kind;
    std::string agent;                  // root: the User-Agent
    std::vector<std::string> pieces;    // request: the body as it arrived
    std::size_t piece = 0, offset = 0;  // request: read position
    std::size_t bodyBytes = 0;
    InternetObject* next = nullptr;  // list of live handles
};

namespace {

InternetObject* liveHandles = nullptr;
int liveRoots = 0;
std::u16string lastError;

bool IsLive(const InternetObject* object) {
    for (const InternetObject* o = liveHandles; o; o = o->next)
        if (o == object) return true;
    return false;
}

void Track(InternetObject* object) {
    object->next = liveHandles;
    liveHandles = object;
}

void Untrack(InternetObject* object) {
    for (InternetObject** link = &liveHandles; *link; link = &(*link)->next)
        if (*link == object) {
            *link = object->next;
            return;
        }
}

// UTF-16 to UTF-8 by the platform's own conversion (built into this module).
std::string ToUtf8(const char16_t* text) {
    if (!text || !*text) return {};
    const int length = static_cast<int>(hh::WideLength(text));
    std::string out(
        static_cast<std::size_t>(hh::WideCharToMultiByte(hh::CP_UTF8, 0, text, length, nullptr, 0)),
        '\0');
    hh::WideCharToMultiByte(hh::CP_UTF8, 0, text, length, out.data(), static_cast<int>(out.size()));
    return out;
}

void SetError(const std::string& text) {
    lastError.clear();
    for (unsigned char c : text) lastError.push_back(c < 0x80 ? char16_t(c) : u'?');
}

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

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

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
    if (liveRoots == 0 && curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        SetError("the HTTP library could not be initialised");
        return nullptr;
    }
    ++liveRoots;
    auto* root = new InternetObject{Kind::Root, ToUtf8(agent), {}, 0, 0, 0, nullptr};
    Track(root);
    return root;
}

__attribute__((visibility("default"))) HINTERNET InternetOpenUrlW(
    HINTERNET internet, const char16_t* url, const char16_t* /*headers*/,
    std::uint32_t /*headersLength*/, std::uint32_t /*flags*/, std::uintptr_t /*context*/) {
    if (!IsLive(internet) || internet->kind != Kind::Root || !url) {
        SetError("invalid handle");
        return nullptr;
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
    const CURLcode rc = curl_easy_perform(c);
    const bool cut = rc == CURLE_WRITE_ERROR && request->bodyBytes == MAX_BODY_BYTES;
    if (rc != CURLE_OK && !cut) {
        SetError(errorText[0] ? errorText : curl_easy_strerror(rc));
        return nullptr;
    }
    Track(request.get());
    return request.release();
}

__attribute__((visibility("default"))) int InternetReadFile(HINTERNET request, void* buffer,
                                                            std::uint32_t bytesToRead,
                                                            std::uint32_t* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    if (!IsLive(request) || request->kind != Kind::Request || !bytesRead ||
        (!buffer && bytesToRead > 0)) {
        SetError("invalid handle");
        return 0;
    }
    while (request->piece < request->pieces.size() &&
           request->offset >= request->pieces[request->piece].size()) {
        ++request->piece;
        request->offset = 0;
    }
    if (request->piece >= request->pieces.size() || bytesToRead == 0) return 1;
    const std::string& piece = request->pieces[request->piece];
    const std::size_t n = std::min<std::size_t>(bytesToRead, piece.size() - request->offset);
    std::memcpy(buffer, piece.data() + request->offset, n);
    request->offset += n;
    *bytesRead = std::uint32_t(n);
    return 1;
}

__attribute__((visibility("default"))) int InternetCloseHandle(HINTERNET handle) {
    if (!IsLive(handle)) {
        SetError("invalid handle");
        return 0;
    }
    Untrack(handle);
    if (handle->kind == Kind::Root && --liveRoots == 0) curl_global_cleanup();
    delete handle;
    return 1;
}

__attribute__((visibility("default"))) int InternetGetLastResponseInfoW(
    std::uint32_t* error, char16_t* buffer, std::uint32_t* bufferLength) {
    if (error) *error = 0;
    if (!bufferLength) return 0;
    if (!buffer || *bufferLength <= lastError.size()) {
        *bufferLength = std::uint32_t(lastError.size() + 1);
        return 0;
    }
    std::copy(lastError.begin(), lastError.end(), buffer);
    buffer[lastError.size()] = 0;
    *bufferLength = std::uint32_t(lastError.size());
    return 1;
}

}  // extern "C"
