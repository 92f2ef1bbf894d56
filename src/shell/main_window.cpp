// The entry routine, the main window, its procedure and the About box.
#include <memory>

#include "core/paths.h"
#include "core/question_set_name.h"
#include "data/question_bank.h"
#include "data/scramble.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "platform/gdi.h"
#include "platform/resource.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "shell/shell.h"
#include "ui/screen_host.h"

hh::HINSTANCE instanceHandle = nullptr;
hh::HWND mainWindow = nullptr;
hh::HMODULE imagingLibrary = nullptr;

namespace {

constexpr int kNameCapacity = 100;
// The About box fills the screen with a Done button, the input panel down
// and an empty menu bar.
constexpr hh::DWORD kAboutDialogFlags = hh::SHIDIF_DONEBUTTON | hh::SHIDIF_SIZEDLGFULLSCREEN |
                                        hh::SHIDIF_SIPDOWN | hh::SHIDIF_EMPTYMENU;

// The application object lives until AppMain returns; the window procedure
// and the timer observe it through theApp.
std::unique_ptr<AppCore> appHolder;

void OnCreate(hh::HWND window) {
    hh::MenuBarInfo info{};
    info.size = sizeof info;
    info.parent = window;
    info.flags = 0;
    info.toolBarId = IDR_MENU;
    info.resourceInstance = instanceHandle;
    info.bitmapId = 0;
    info.bitmapImages = 0;
    if (hh::SHCreateMenuBar(&info)) {
        menuBar = info.menuBar;
        menuBarMenu =
            reinterpret_cast<hh::HMENU>(hh::SendMessageW(menuBar, hh::SHCMBM_GETMENU, 0, 0));
    } else {
        menuBar = nullptr;
    }
    activateInfo = hh::ActivateInfo{};
    activateInfo.size = sizeof activateInfo;
    hh::SHSetAppKeyWndAssoc(static_cast<hh::BYTE>(hh::VK_APP1), window);
}

void OnDestroy() {
    if (imagingLibrary != nullptr && hh::ReleaseAtEnd()) {
        hh::FreeLibrary(imagingLibrary);
        imagingLibrary = nullptr;
    }
    if (menuBar != nullptr) {
        hh::DestroyWindow(menuBar);
        menuBar = nullptr;
        menuBarMenu = nullptr;
    }
    hh::PostQuitMessage(0);
}

void ShowAboutBox(hh::HWND owner) {
    const hh::HRSRC found = hh::FindResourceW(instanceHandle, IDD_ABOUT, hh::RT_DIALOG);
    if (found == nullptr) return;
    const auto* dialogTemplate =
        static_cast<const hh::DialogTemplate*>(hh::LoadResource(instanceHandle, found));
    if (dialogTemplate == nullptr) return;
    hh::DialogBoxIndirectParamW(instanceHandle, dialogTemplate, owner, &AboutDialogProc, 0);
}

// The application object once its start-up is over, or null.
AppCore* ReadyApp() { return theApp != nullptr && theApp->ready ? theApp : nullptr; }

bool BoundToApp(hh::HWND window) {
    return ReadyApp() != nullptr && window != nullptr && MainWindowOf(*theApp) == window;
}

}  // namespace

int AppMain(hh::HINSTANCE instance, hh::HINSTANCE, const hh::WCHAR*, int showCommand) {
    DeriveScrambleTable();
    if (!CreateMainWindow(instance, showCommand)) return 0;

    int exitCode = 0;
    imagingLibrary = hh::LoadLibraryW(u"imaging.dll");
    if (imagingLibrary == nullptr) {
        hh::MessageBoxW(nullptr, u"Невозможно загрузить библиотеку imaging.dll", u"Вирескален",
                        hh::MB_OK | hh::MB_ICONSTOP);
    } else {
        const hh::HACCEL accelerators = hh::LoadAcceleratorsW(instanceHandle, IDR_ACCELERATORS);
        hh::MSG msg{};
        while (hh::GetMessageW(&msg, nullptr, 0, 0)) {
            if (!hh::TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) {
                hh::TranslateMessage(&msg);
                hh::DispatchMessageW(&msg);
            }
        }
        exitCode = static_cast<int>(msg.wParam);
    }

    // The statistics are on disk already. The object lives until the
    // process ends; where the end is checked for leaks it is released first,
    // with the imaging component, so that the check sees only real leaks
    // (otherwise the system reclaims both at once).
    if (appHolder) appHolder->ready = false;
    if (hh::ReleaseAtEnd()) {
        appHolder.reset();
        if (imagingLibrary != nullptr) {
            hh::FreeLibrary(imagingLibrary);
            imagingLibrary = nullptr;
        }
    }
    return exitCode;
}

bool CreateMainWindow(hh::HINSTANCE instance, int showCommand) {
    instanceHandle = instance;
    hh::SHInitExtraControls();

    hh::WCHAR title[kNameCapacity] = {};
    hh::WCHAR className[kNameCapacity] = {};
    hh::LoadStringW(instance, IDS_TITLE, title, kNameCapacity);
    hh::LoadStringW(instance, IDS_CLASS, className, kNameCapacity);

    if (const hh::HWND running = hh::FindWindowW(className, title)) {
        // The lowest bit brings the windows it owns (an open box) forward too.
        hh::SetForegroundWindow(
            reinterpret_cast<hh::HWND>(reinterpret_cast<std::uintptr_t>(running) | 1));
        return false;
    }

    // The desktop window keeps its size beside the statistics.
    const std::u16string statistics = LearnerFilePath(u"vireskal.cfg");
    if (const std::size_t slash = statistics.rfind(u'/'); slash != std::u16string::npos)
        hh::SetHostSettingsFolder(statistics.substr(0, slash + 1).c_str());

    if (RegisterMainWindowClass(instance, className) == 0) return false;

    mainWindow = hh::CreateWindowExW(0, className, title, hh::WS_VISIBLE, hh::CW_USEDEFAULT,
                                     hh::CW_USEDEFAULT, hh::CW_USEDEFAULT, hh::CW_USEDEFAULT,
                                     nullptr, nullptr, instance, nullptr);
    if (mainWindow == nullptr) return false;

    if (menuBar != nullptr) {
        hh::Rect windowRect{}, barRect{};
        hh::GetWindowRect(mainWindow, &windowRect);
        hh::GetWindowRect(menuBar, &barRect);
        windowRect.bottom -= barRect.bottom - barRect.top;
        hh::MoveWindow(mainWindow, windowRect.left, windowRect.top,
                       windowRect.right - windowRect.left, windowRect.bottom - windowRect.top,
                       false);
    }

    appHolder = std::make_unique<AppCore>(mainWindow);
    AppCore& app = *appHolder;
    app.ready = true;

    if (app.integrityFailed) {
        ShowModalBox(mainWindow, app.integrityMessage, u"Ошибка", hh::MB_OK | hh::MB_ICONSTOP);
        hh::SendMessageW(mainWindow, hh::WM_DESTROY, 0, 0);
    } else if (app.bank && app.bank->container) {
        // The desktop window around the device names the question set.
        hh::SetHostWindowTitle(HostWindowTitle(ReadQuestionSetName(*app.bank->container)));
    }

    hh::ShowWindow(mainWindow, showCommand);
    hh::UpdateWindow(mainWindow);
    if (!app.integrityFailed) ShowDemoNoticeOnce(app);
    return true;
}

hh::ATOM RegisterMainWindowClass(hh::HINSTANCE instance, const hh::WCHAR* className) {
    if (theApp != nullptr) theApp->ready = false;
    hh::WindowClass windowClass{};
    windowClass.style = hh::CS_VREDRAW | hh::CS_HREDRAW;
    windowClass.wndProc = &MainWindowProc;
    windowClass.clsExtra = 0;
    windowClass.wndExtra = 0;
    windowClass.instance = instance;
    windowClass.icon = hh::LoadIconW(instance, IDI_PROGRAM);
    windowClass.cursor = nullptr;
    windowClass.background = reinterpret_cast<hh::HBRUSH>(hh::GetStockObject(hh::WHITE_BRUSH));
    windowClass.menuName = nullptr;
    windowClass.className = className;
    return hh::RegisterClassW(&windowClass);
}

hh::LRESULT MainWindowProc(hh::HWND window, hh::UINT message, hh::WPARAM wParam,
                           hh::LPARAM lParam) {
    if (BoundToApp(window)) {
        HandleAppMessage(*theApp, message, wParam, lParam);
        if (message == 0) return 0;
    }
    switch (message) {
        case hh::WM_CREATE:
            OnCreate(window);
            return 0;
        case hh::WM_DESTROY:
            OnDestroy();
            return 0;
        case hh::WM_ACTIVATE:
            if (hh::LOWORD(wParam) == hh::WA_INACTIVE) SetFullScreen(window, false);
            hh::SHHandleWMActivate(window, wParam, lParam, &activateInfo, 0);
            return 0;
        case hh::WM_PAINT:
            if (AppCore* app = ReadyApp()) {
                PaintWindow(*app);
                return 0;
            }
            return hh::DefWindowProcW(window, message, wParam, lParam);
        case hh::WM_SETTINGCHANGE:
            hh::SHHandleWMSettingChange(window, wParam, lParam, &activateInfo);
            return 0;
        case hh::WM_KEYDOWN:
            if (wParam == hh::VK_RETURN) SetFullScreen(window, !IsFullScreen());
            return 0;
        case hh::WM_KEYUP:
            if (wParam == hh::VK_F1) ShowSoftKeyMenu(0);
            else if (wParam == hh::VK_F2) ShowSoftKeyMenu(1);
            return 0;
        case hh::WM_COMMAND:
            switch (hh::LOWORD(wParam)) {
                case IDM_EXIT:
                    hh::SendMessageW(window, hh::WM_CLOSE, 0, 0);
                    return 0;
                case IDM_ABOUT:
                    ShowAboutBox(window);
                    return 0;
                case IDM_LOAD_OFFICIAL:
                    if (AppCore* app = ReadyApp()) LoadOfficialTickets(*app);
                    return 0;
                default:
                    return hh::DefWindowProcW(window, message, wParam, lParam);
            }
        default:
            return hh::DefWindowProcW(window, message, wParam, lParam);
    }
}

hh::BOOL AboutDialogProc(hh::HWND dialog, hh::UINT message, hh::WPARAM wParam, hh::LPARAM) {
    switch (message) {
        case hh::WM_INITDIALOG: {
            hh::ShInitDlgInfo info{};
            info.mask = hh::SHIDIM_FLAGS;
            info.dialog = dialog;
            info.flags = kAboutDialogFlags;
            hh::SHInitDialog(&info);
            return true;
        }
        case hh::WM_COMMAND:
            if (hh::LOWORD(wParam) == hh::IDOK) {
                hh::EndDialog(dialog, hh::IDOK);
                return true;
            }
            return false;
        case hh::WM_CLOSE:
            hh::EndDialog(dialog, hh::WM_CLOSE);
            return true;
        default:
            return false;
    }
}
