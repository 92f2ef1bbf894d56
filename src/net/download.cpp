#include "net/download.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "net/update_check.h"
#include "platform/sys/text.h"

namespace {

constexpr const hh::WCHAR* AGENT_NAME = u"Vireskalen";
constexpr std::uint32_t READ_BYTES = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string LastFailure(const InternetClient& client, std::uint32_t* number) {
    char16_t text[512] = {};
    std::uint32_t length = 512;
    *number = 0;
    if (!client.internetGetLastResponseInfo(number, text, &length)) return {};
    return hh::sys::Utf8Of(std::u16string(text, length));
}

DownloadEnd EndOf(std::uint32_t number) {
    switch (number) {
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
        case ERROR_INTERNET_CANNOT_CONNECT:
            return DownloadEnd::Unreachable;
        case ERROR_INTERNET_TIMEOUT:
            return DownloadEnd::TimedOut;
        case ERROR_INTERNET_HTTP_STATUS:
            return DownloadEnd::HttpStatus;
        case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
            return DownloadEnd::Redirected;
        case ERROR_INTERNET_CONNECTION_ABORTED:
            return DownloadEnd::Cut;
        default:
            return DownloadEnd::Failed;
    }
}

std::uint32_t QueryNumber(const InternetClient& client, HINTERNET request, std::uint32_t level,
                          bool* known) {
    std::uint32_t value = 0, length = sizeof value;
    *known = client.httpQueryInfo(request, level | HTTP_QUERY_FLAG_NUMBER, &value, &length,
                                  nullptr) != 0;
    return value;
}

}  // namespace

DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& file,
                              const DownloadLimits& limits, const DownloadProgress& progress) {
    DownloadResult result;
    InternetClient client;
    if (!client.Usable() || !client.httpQueryInfo || !client.internetSetOption) {
        result.end = DownloadEnd::NoComponent;
        result.detail = "the internet component (wininet.so) is missing or cannot download";
        return result;
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out) {
        result.end = DownloadEnd::WriteFailed;
        result.detail = file.string() + ": " + std::strerror(errno);
        return result;
    }
    std::uint32_t number = 0;
    client.internetHandle =
        client.internetOpen(AGENT_NAME, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    std::uint32_t seconds = limits.maxSeconds;
    std::uint32_t lowSpeed[2] = {limits.lowSpeedBytes, limits.lowSpeedSeconds};
    if (!client.internetHandle ||
        !client.internetSetOption(client.internetHandle, INTERNET_OPTION_DOWNLOAD_TIME_LIMIT,
                                  &seconds, sizeof seconds) ||
        !client.internetSetOption(client.internetHandle, INTERNET_OPTION_LOW_SPEED_LIMIT,
                                  lowSpeed, sizeof lowSpeed)) {
        result.detail = LastFailure(client, &number);
        return result;
    }
    const std::u16string wideUrl = hh::sys::WideOfUtf8(url);
    HINTERNET request = client.internetOpenUrl(client.internetHandle, wideUrl.c_str(), nullptr, 0,
                                               INTERNET_FLAG_DOWNLOAD, 0);
    if (!request) {
        result.detail = LastFailure(client, &number);
        result.end = EndOf(number);
        return result;
    }
    client.request = request;
    std::vector<char> buffer(READ_BYTES);
    std::int64_t total = -1;
    for (;;) {
        std::uint32_t got = 0;
        const bool read = client.internetReadFile(request, buffer.data(), READ_BYTES, &got) != 0;
        if (!read) {
            const std::string text = LastFailure(client, &number);
            if (number != ERROR_IO_PENDING) {
                result.end = EndOf(number);
                result.detail = text;
                if (result.end == DownloadEnd::HttpStatus) {
                    bool known = false;
                    const std::uint32_t status =
                        QueryNumber(client, request, HTTP_QUERY_STATUS_CODE, &known);
                    if (known) result.status = long(status);
                }
                break;
            }
        } else if (got == 0) {
            result.end = std::fflush(out.get()) == 0 ? DownloadEnd::Done : DownloadEnd::WriteFailed;
            if (result.end == DownloadEnd::WriteFailed)
                result.detail = file.string() + ": " + std::strerror(errno);
            break;
        } else {
            if (total < 0) {
                bool known = false;
                const std::uint32_t length =
                    QueryNumber(client, request, HTTP_QUERY_CONTENT_LENGTH, &known);
                if (known) total = length;
                if (total > limits.maxBytes) {
                    result.end = DownloadEnd::TooLarge;
                    break;
                }
            }
            result.received += got;
            if (result.received > limits.maxBytes) {
                result.end = DownloadEnd::TooLarge;
                break;
            }
            if (std::fwrite(buffer.data(), 1, got, out.get()) != got) {
                result.end = DownloadEnd::WriteFailed;
                result.detail = file.string() + ": " + std::strerror(errno);
                break;
            }
        }
        if (progress && !progress(result.received, total)) {
            result.end = DownloadEnd::Cancelled;
            break;
        }
    }
    client.internetCloseHandle(request);
    client.request = nullptr;
    if (std::fclose(out.release()) != 0 && result.end == DownloadEnd::Done) {
        result.end = DownloadEnd::WriteFailed;
        result.detail = file.string() + ": " + std::strerror(errno);
    }
    return result;
}
