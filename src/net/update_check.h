// The update check: one HTTP query to the maker's server, whose answer is
// compared with the running version "1.0", and a message box with the
// outcome. The internet client component "wininet.dll" is loaded for each
// check and released at its end, so the program runs without it.
//
// The address is SITE_ADDRESS followed by "/checkUpdate.php?prog=2&code=100".
// For tests the base address can be replaced by the environment variable
// VK_SITE_ADDRESS (what users see of the site does not change).
#pragma once

#include <cstdint>

#include "platform/modules/wininet/wininet_api.h"
#include "platform/types.h"
#include "platform/window.h"

constexpr int UPDATE_ANSWER_SIZE = 2000;
constexpr int UPDATE_VERSION_CODE = 100;  // the value sent as `code`
constexpr int UPDATE_URL_CHARS = 256;

// One check's client of the internet component.
class InternetClient {
public:
    // Loads "wininet.dll" and looks up the five entry points; when one is
    // missing the library is released again and the client is unusable.
    InternetClient();
    // Closes internetHandle if open and releases the library if loaded.
    ~InternetClient();
    InternetClient(const InternetClient&) = delete;
    InternetClient& operator=(const InternetClient&) = delete;

    bool Usable() const { return library != nullptr; }
    // Opens the root handle (agent "Vireskalen", direct connection).
    bool OpenInternet();
    // GETs url into buffer (at most capacity bytes, pieces stored one after
    // another); the number of bytes stored, 0 for an unusable client.
    std::int32_t FetchUrl(const hh::WCHAR* url, std::uint8_t* buffer, std::int32_t capacity);
    void CloseInternet();

    HINTERNET internetHandle = nullptr;
    HINTERNET request = nullptr;
    hh::HMODULE library = nullptr;
    InternetOpenWFn internetOpen = nullptr;
    InternetOpenUrlWFn internetOpenUrl = nullptr;
    InternetReadFileFn internetReadFile = nullptr;
    InternetCloseHandleFn internetCloseHandle = nullptr;
    InternetGetLastResponseInfoWFn internetGetLastResponseInfo = nullptr;
    // Looked up too, for downloads (net/download.h); null in a component
    // without them, which still serves the update check.
    HttpQueryInfoWFn httpQueryInfo = nullptr;
    InternetSetOptionWFn internetSetOption = nullptr;
};

enum class UpdateOutcome {
    NoInternet,  // the client is unusable or the internet client could not be opened
    NoSite,      // the request yielded no bytes
    BadAnswer,   // the answer is not of the form ANS|version|...
    Latest,      // the version is the running one
    NewVersion,  // any other version
};

// Examines the first length bytes of an answer (never more).
UpdateOutcome ExamineUpdateAnswer(const std::uint8_t* answer, std::int32_t length);
// The box for an outcome.
struct UpdateMessage {
    const hh::WCHAR* text;
    const hh::WCHAR* caption;
    hh::UINT flags;
};
UpdateMessage UpdateMessageFor(UpdateOutcome outcome);
// Formats the query address into url (UPDATE_URL_CHARS units).
void FormatUpdateUrl(hh::WCHAR* url);

// How a box is shown: owner, text, caption, flags; the button pressed.
using ShowBox = int(hh::HWND owner, const hh::WCHAR* text, const hh::WCHAR* caption,
                    hh::UINT flags);
// Runs the check and shows its outcome in a box owned by owner, through
// showBox (the program's keeps the full-screen state).
UpdateOutcome RunUpdateCheck(hh::HWND owner, ShowBox* showBox = &hh::MessageBoxW);
// The menu command: the check with its box owned by the main window.
void CheckForUpdate(hh::HWND owner, ShowBox* showBox);
