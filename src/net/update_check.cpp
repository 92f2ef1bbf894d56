#include "net/update_check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/site.h"
#include "data/utf8.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

constexpr const hh::WCHAR* LIBRARY_NAME = u"wininet.dll";
constexpr const hh::WCHAR* AGENT_NAME = u"Vireskalen";
constexpr char RUNNING_VERSION[] = "1.0";

template <typename Fn>
Fn Lookup(hh::HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(hh::GetProcAddressW(library, name));
}

}  // namespace

InternetClient::InternetClient() {
    library = hh::LoadLibraryW(LIBRARY_NAME);
    if (!library) return;
    internetOpen = Lookup<InternetOpenWFn>(library, "InternetOpenW");
    internetOpenUrl = Lookup<InternetOpenUrlWFn>(library, "InternetOpenUrlW");
    internetReadFile = Lookup<InternetReadFileFn>(library, "InternetReadFile");
    internetCloseHandle = Lookup<InternetCloseHandleFn>(library, "InternetCloseHandle");
    internetGetLastResponseInfo =
        Lookup<InternetGetLastResponseInfoWFn>(library, "InternetGetLastResponseInfoW");
    httpQueryInfo = Lookup<HttpQueryInfoWFn>(library, "HttpQueryInfoW");
    internetSetOption = Lookup<InternetSetOptionWFn>(library, "InternetSetOptionW");
    if (!internetOpen || !internetOpenUrl || !internetReadFile || !internetCloseHandle ||
        !internetGetLastResponseInfo) {
        hh::FreeLibrary(library);
        library = nullptr;
    }
}

InternetClient::~InternetClient() {
    CloseInternet();
    if (library) hh::FreeLibrary(library);
}

bool InternetClient::OpenInternet() {
    if (!Usable()) return false;
    internetHandle = internetOpen(AGENT_NAME, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    return internetHandle != nullptr;
}

std::int32_t InternetClient::FetchUrl(const hh::WCHAR* url, std::uint8_t* buffer,
                                      std::int32_t capacity) {
    if (!Usable() || !buffer || capacity <= 0) return 0;
    request = internetHandle
                  ? internetOpenUrl(internetHandle, url, nullptr, 0, INTERNET_URL_UPDATE_FLAGS, 0)
                  : nullptr;
    std::int32_t total = 0;
    while (request && total < capacity) {
        std::uint32_t delivered = 0;
        if (!internetReadFile(request, buffer + total, std::uint32_t(capacity - total),
                              &delivered) ||
            delivered == 0)
            break;
        total += std::int32_t(std::min<std::uint32_t>(delivered, std::uint32_t(capacity - total)));
    }
    if (request) internetCloseHandle(request);
    request = nullptr;
    return total;
}

void InternetClient::CloseInternet() {
    if (internetHandle && library) internetCloseHandle(internetHandle);
    internetHandle = nullptr;
}

UpdateOutcome ExamineUpdateAnswer(const std::uint8_t* answer, std::int32_t length) {
    if (!answer || length < 4 || std::memcmp(answer, "ANS", 3) != 0)
        return UpdateOutcome::BadAnswer;
    if (answer[3] != '|') return UpdateOutcome::BadAnswer;
    const std::uint8_t* version = answer + 4;
    const std::uint8_t* end = answer + length;
    const std::uint8_t* separator =
        static_cast<const std::uint8_t*>(std::memchr(version, '|', std::size_t(end - version)));
    if (!separator) return UpdateOutcome::BadAnswer;
    // At most three bytes are compared, and never past the version's end.
    const std::size_t versionLength = std::size_t(separator - version);
    if (versionLength >= 3 && std::memcmp(version, RUNNING_VERSION, 3) == 0)
        return UpdateOutcome::Latest;
    return UpdateOutcome::NewVersion;
}

UpdateMessage UpdateMessageFor(UpdateOutcome outcome) {
    switch (outcome) {
        case UpdateOutcome::NoInternet:
            return {u"Ошибка подключения к Интернету!", u"Ошибка", hh::MB_OK | hh::MB_ICONSTOP};
        case UpdateOutcome::NoSite:
            return {u"Ошибка подключения к сайту!", u"Ошибка", hh::MB_OK | hh::MB_ICONSTOP};
        case UpdateOutcome::BadAnswer:
            return {u"Ошибка обращения к сайту!", u"Вирескален", hh::MB_OK | hh::MB_ICONSTOP};
        case UpdateOutcome::Latest:
            return {u"У Вас последняя версия программы!", u"Вирескален",
                    hh::MB_OK | hh::MB_ICONINFORMATION};
        case UpdateOutcome::NewVersion:
            break;
    }
    return {u"На сайте доступна для скачивания новая версия программы!", u"Вирескален",
            hh::MB_OK | hh::MB_ICONINFORMATION};
}

void FormatUpdateUrl(hh::WCHAR* url) {
    std::u16string base = SITE_ADDRESS;
    if (const char* override = std::getenv("VK_SITE_ADDRESS"); override && *override) {
        base = WideOf(override);
    }
    hh::FormatW(url, UPDATE_URL_CHARS, u"%s/checkUpdate.php?prog=2&code=%d", base.c_str(),
                UPDATE_VERSION_CODE);
}

UpdateOutcome RunUpdateCheck(hh::HWND owner, ShowBox* showBox) {
    auto client = std::make_unique<InternetClient>();
    hh::WCHAR url[UPDATE_URL_CHARS];
    FormatUpdateUrl(url);
    std::uint8_t answer[UPDATE_ANSWER_SIZE];
    std::memset(answer, 0, sizeof answer);

    UpdateOutcome outcome;
    if (!client->OpenInternet()) {
        outcome = UpdateOutcome::NoInternet;
    } else {
        const std::int32_t n = client->FetchUrl(url, answer, UPDATE_ANSWER_SIZE);
        if (n <= 0) {
            outcome = UpdateOutcome::NoSite;
        } else {
            // The library is closed and released before the answer is examined.
            client->CloseInternet();
            client.reset();
            outcome = ExamineUpdateAnswer(answer, n);
        }
    }
    // After a failure the client still exists while the box is shown; it is
    // released right after.
    const UpdateMessage message = UpdateMessageFor(outcome);
    showBox(owner, message.text, message.caption, message.flags);
    client.reset();
    return outcome;
}

void CheckForUpdate(hh::HWND owner, ShowBox* showBox) { RunUpdateCheck(owner, showBox); }
