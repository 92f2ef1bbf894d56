// The internet client component "wininet.dll" (built as wininet.so): its
// five entry points, looked up by name, and their function types. Handles
// are opaque; texts are UTF-16.
//
//   InternetOpenW(agent, accessType, proxyName, proxyBypass, flags)
//     a root handle, or null. agent is sent as the User-Agent; accessType 1
//     is a direct connection (no proxy, whatever the environment says).
//   InternetOpenUrlW(internet, url, headers, headersLength, flags, context)
//     performs an HTTP(S) GET of url and returns a request handle holding the
//     response body (whatever the status code), or null when the address is
//     not http or https, the server cannot be reached, or the request does
//     not end in time (connect 3 s, whole request 10 s; up to 3 redirects).
//   InternetReadFile(request, buffer, bytesToRead, bytesRead)
//     copies the next bytes of the body, in the pieces they arrived in, at
//     most bytesToRead; *bytesRead 0 at the end. 0 for an invalid handle.
//   InternetCloseHandle(handle)
//     releases a root or request handle. 0 for an invalid handle.
//   InternetGetLastResponseInfoW(error, buffer, bufferLength)
//     the number (*error, ERROR_* below) and the text of the calling thread's
//     last failure (*bufferLength in characters, in and out).
//
// Downloads of any size use three entry points more, looked up by those who
// need them:
//   InternetOpenUrlW(..., INTERNET_FLAG_DOWNLOAD, ...)
//     prepares the request without waiting for it: the body is read as it
//     arrives. A secure address is never followed to an insecure one (up to
//     10 redirects); an answer of HTTP 400 or more is a failure
//     (ERROR_INTERNET_HTTP_STATUS); connect 30 s; a transfer slower than
//     the root's low speed (1024 bytes a second) for its time (60 s), or
//     longer than the root's time limit,
//     ends (ERROR_INTERNET_TIMEOUT). $CURL_CA_BUNDLE names a file of
//     certificate authorities to trust instead of the system's.
//   InternetReadFile on such a request waits at most READ_SLICE_MS for
//     bytes: when none came it fails with ERROR_IO_PENDING, so that the
//     caller can look up between reads (a cancel); any other failure ends the
//     request (ERROR_INTERNET_CONNECTION_ABORTED: the body was cut short).
//   HttpQueryInfoW(request, infoLevel, buffer, bufferLength, index)
//     HTTP_QUERY_STATUS_CODE or HTTP_QUERY_CONTENT_LENGTH with
//     HTTP_QUERY_FLAG_NUMBER, as one std::uint32_t (*bufferLength 4); 0 when
//     not known yet (ERROR_HTTP_HEADER_NOT_FOUND).
//   InternetSetOptionW(internet, option, buffer, bufferLength)
//     INTERNET_OPTION_DOWNLOAD_TIME_LIMIT: the seconds (one std::uint32_t)
//     a download opened from this root may take, 1800 unless set.
//     INTERNET_OPTION_LOW_SPEED_LIMIT: two std::uint32_t, bytes a second
//     and seconds: a download from this root slower than that for that
//     long ends; 1024 and 60 unless set.
//
// A handle is used by one thread at a time; different threads may use
// different handles at once.
#pragma once

#include <cstdint>

extern "C" {

typedef struct InternetObject* HINTERNET;

typedef HINTERNET (*InternetOpenWFn)(const char16_t* agent, std::uint32_t accessType,
                                     const char16_t* proxyName, const char16_t* proxyBypass,
                                     std::uint32_t flags);
typedef HINTERNET (*InternetOpenUrlWFn)(HINTERNET internet, const char16_t* url,
                                        const char16_t* headers, std::uint32_t headersLength,
                                        std::uint32_t flags, std::uintptr_t context);
typedef int (*InternetReadFileFn)(HINTERNET request, void* buffer, std::uint32_t bytesToRead,
                                  std::uint32_t* bytesRead);
typedef int (*InternetCloseHandleFn)(HINTERNET handle);
typedef int (*InternetGetLastResponseInfoWFn)(std::uint32_t* error, char16_t* buffer,
                                              std::uint32_t* bufferLength);
typedef int (*HttpQueryInfoWFn)(HINTERNET request, std::uint32_t infoLevel, void* buffer,
                                std::uint32_t* bufferLength, std::uint32_t* index);
typedef int (*InternetSetOptionWFn)(HINTERNET internet, std::uint32_t option, void* buffer,
                                    std::uint32_t bufferLength);

}  // extern "C"

constexpr std::uint32_t INTERNET_OPEN_TYPE_DIRECT = 1;
// The flags the update check opens its address with.
constexpr std::uint32_t INTERNET_URL_UPDATE_FLAGS = 0x40000000;
// A request read as it arrives, for downloads (see above).
constexpr std::uint32_t INTERNET_FLAG_DOWNLOAD = 0x04000000;
constexpr std::uint32_t READ_SLICE_MS = 100;

constexpr std::uint32_t HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr std::uint32_t HTTP_QUERY_STATUS_CODE = 19;
constexpr std::uint32_t HTTP_QUERY_FLAG_NUMBER = 0x20000000;
constexpr std::uint32_t INTERNET_OPTION_DOWNLOAD_TIME_LIMIT = 0x7F01;  // this component's own
constexpr std::uint32_t INTERNET_OPTION_LOW_SPEED_LIMIT = 0x7F02;      // this component's own

// Failure numbers.
constexpr std::uint32_t ERROR_IO_PENDING = 997;
constexpr std::uint32_t ERROR_INTERNET_TIMEOUT = 12002;
constexpr std::uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr std::uint32_t ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;  // also: a redirect to one
constexpr std::uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr std::uint32_t ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr std::uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr std::uint32_t ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr std::uint32_t ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr std::uint32_t ERROR_INTERNET_HTTP_STATUS = 12900;  // this component's own
