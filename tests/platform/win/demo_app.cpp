// A tiny program that uses the platform only: a window with text and shapes,
// a menu bar from a small resource table, a one-second timer, accelerators
// and message boxes on commands. The replay, desktop and single-instance
// tests run it, and bench/platform_idle measures it idle.
//
// Commands: 100 information box, 101 Yes/No box (its answer is shown), 102
// exit, 103 stop box. Return toggles full screen. `state` prints
// "state ticks=N answer=A fullscreen=0|1".
//
// Own options, taken out before the platform's: --print-activation prints
// "activate N" for every activate message of the main window;
// --second-window opens a second window over the main one at start-up;
// --print-keys prints "key N" for every key down that reaches the main
// window; --host-title=TEXT sets the desktop window's title;
// --refuse-close prints "running" once its window is up and, for every close
// request, "close refused" instead of closing: a program whose orderly exit
// does not come.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/resource.h"
#include "platform/runtime.h"
#include "platform/window.h"

namespace {

using namespace hh;

ResourceTable resources;
HWND mainWindow = nullptr;
HWND menuBar = nullptr;
int ticks = 0;
int answer = 0;
bool fullScreen = false;
bool printActivation = false;
bool printKeys = false;
bool secondWindow = false;
bool refuseClose = false;

LRESULT CALLBACK_Second(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

HGDIOBJ Obj(HPEN p) { return reinterpret_cast<HGDIOBJ>(p); }
HGDIOBJ Obj(HBRUSH b) { return reinterpret_cast<HGDIOBJ>(b); }

void BuildResources() {
    resources.strings = {{1, u"Демо"}, {2, u"DemoWindow"}, {3, u"Файл"}, {4, u"Помощь"}};
    resources.menus = {{10,
                        {{u"Файл",
                          0,
                          MF_POPUP,
                          {{u"Сообщение", 100, 0, {}},
                           {u"Вопрос", 101, 0, {}},
                           {nullptr, 0, MF_SEPARATOR, {}},
                           {u"Выход", 102, 0, {}}}},
                         {u"Помощь", 0, MF_POPUP, {{u"Ошибка", 103, 0, {}}}}}}};
    resources.menuBars = {{10, 10, {{40004, 3, 0}, {40001, 4, 1}}}};
    resources.accelerators = {{2, {{FVIRTKEY | FNOINVERT | FCONTROL, 'M', 100}}}};
}

void SetFullScreen(bool on) {
    if (on == fullScreen) return;
    HWND task = FindWindowW(u"HHTaskBar", nullptr);
    HWND sipButton = FindWindowW(u"MS_SIPBUTTON", nullptr);
    if (on) {
        ShowWindow(task, SW_HIDE);
        ShowWindow(sipButton, SW_HIDE);
        ShowWindow(menuBar, SW_HIDE);
        SHFullScreen(mainWindow, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
        MoveWindow(mainWindow, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                   1);
    } else {
        Rect work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        SHFullScreen(mainWindow, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
        ShowWindow(task, SW_SHOW);
        ShowWindow(sipButton, SW_SHOW);
        ShowWindow(menuBar, SW_SHOW);
        MoveWindow(mainWindow, work.left, work.top, work.right,
                   work.bottom - work.top - GetSystemMetrics(SM_CYMENU), 1);
    }
    fullScreen = on;
}

void Paint(HWND w) {
    PaintStruct ps{};
    HDC dc = BeginPaint(w, &ps);
    if (!dc) return;
    Rect client{};
    GetClientRect(w, &client);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0x80));
    Rect title{0, 6, client.right, 24};
    DrawTextW(dc, u"Проверка платформы", -1, &title, DT_CENTER | DT_SINGLELINE);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH red = CreateSolidBrush(RGB(0xE0, 0x40, 0x40));
    HBRUSH green = CreateSolidBrush(RGB(0x40, 0xB0, 0x50));
    HGDIOBJ oldPen = SelectObject(dc, Obj(pen));
    HGDIOBJ oldBrush = SelectObject(dc, Obj(red));
    Rectangle(dc, 20, 40, 100, 100);
    SelectObject(dc, Obj(green));
    Ellipse(dc, 130, 40, 210, 100);
    Point zigzag[5] = {{20, 150}, {60, 115}, {100, 150}, {140, 115}, {180, 150}};
    Polyline(dc, zigzag, 5);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(Obj(pen));
    DeleteObject(Obj(red));
    DeleteObject(Obj(green));
    WCHAR line[64];
    std::u16string text = u"Тиков: " + std::u16string(1, static_cast<char16_t>(u'0' + ticks % 10));
    std::copy(text.begin(), text.end(), line);
    line[text.size()] = 0;
    SetTextColor(dc, RGB(0, 0, 0));
    Rect r{10, 170, client.right - 10, 200};
    DrawTextW(dc, line, -1, &r, DT_LEFT | DT_WORDBREAK);
    Rect r2{10, 190, client.right - 10, 260};
    DrawTextW(dc, u"Длинная строка текста, которая переносится по словам.", -1, &r2,
              DT_LEFT | DT_WORDBREAK);
    EndPaint(w, &ps);
}

void TickProc(HWND w, UINT, UINT_PTR, DWORD) {
    ++ticks;
    Rect r{0, 170, 240, 190};
    InvalidateRect(w, &r, 1);
}

LRESULT MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_CREATE: {
            MenuBarInfo mb{};
            mb.size = sizeof mb;
            mb.parent = w;
            mb.toolBarId = 10;
            mb.resourceInstance = GetModuleHandleW(nullptr);
            menuBar = SHCreateMenuBar(&mb) ? mb.menuBar : nullptr;
            return 0;
        }
        case WM_ACTIVATE:
            if (printActivation) {
                std::printf("activate %d\n", static_cast<int>(LOWORD(wp)));
                std::fflush(stdout);
            }
            if (LOWORD(wp) == WA_INACTIVE) SetFullScreen(false);
            return 0;
        case WM_PAINT:
            Paint(w);
            return 0;
        case WM_KEYDOWN:
            if (printKeys) {
                std::printf("key %u\n", static_cast<unsigned>(wp));
                std::fflush(stdout);
            }
            if (wp == VK_RETURN) SetFullScreen(!fullScreen);
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case 100:
                    MessageBoxW(w, u"Привет!\nВторая строка \"в кавычках\".", u"Демо", 0x40);
                    return 0;
                case 101:
                    answer = MessageBoxW(w, u"Продолжить?", u"Демо", 0x34);
                    return 0;
                case 102:
                    SendMessageW(w, WM_CLOSE, 0, 0);
                    return 0;
                case 103:
                    MessageBoxW(w, u"Ошибка", u"Ошибка", 0x10);
                    return 0;
                default:
                    return DefWindowProcW(w, m, wp, lp);
            }
        case WM_CLOSE:
            if (!refuseClose) return DefWindowProcW(w, m, wp, lp);
            std::printf("close refused\n");
            std::fflush(stdout);
            return 0;
        case WM_DESTROY:
            if (menuBar) DestroyWindow(menuBar);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(w, m, wp, lp);
    }
}

int DemoMain(HINSTANCE instance, HINSTANCE, const WCHAR*, int show) {
    WCHAR title[32], cls[32];
    LoadStringW(instance, 1, title, 32);
    LoadStringW(instance, 2, cls, 32);
    if (HWND other = FindWindowW(cls, title)) {
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(other) | 1));
        return 0;
    }
    WindowClass wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.wndProc = &MainProc;
    wc.instance = instance;
    wc.background = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.className = cls;
    if (!RegisterClassW(&wc)) return 1;
    mainWindow = CreateWindowExW(0, cls, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!mainWindow) return 1;
    if (menuBar) {
        Rect wr{}, br{};
        GetWindowRect(mainWindow, &wr);
        GetWindowRect(menuBar, &br);
        wr.bottom -= br.bottom - br.top;
        MoveWindow(mainWindow, wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top, 0);
    }
    SetTimer(mainWindow, 1976, 1000, &TickProc);
    ShowWindow(mainWindow, show);
    UpdateWindow(mainWindow);
    if (secondWindow) {
        WindowClass second{};
        second.wndProc = &CALLBACK_Second;
        second.background = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        second.className = u"DemoSecond";
        RegisterClassW(&second);
        CreateWindowExW(0, u"DemoSecond", u"Второе", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    }
    if (refuseClose) {
        std::printf("running\n");
        std::fflush(stdout);
    }
    HACCEL accel = LoadAcceleratorsW(instance, 2);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        if (TranslateAcceleratorW(msg.hwnd, accel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--print-activation") == 0) printActivation = true;
        else if (std::strcmp(argv[i], "--second-window") == 0) secondWindow = true;
        else if (std::strcmp(argv[i], "--print-keys") == 0) printKeys = true;
        else if (std::strcmp(argv[i], "--refuse-close") == 0) refuseClose = true;
        else if (std::strncmp(argv[i], "--host-title=", 13) == 0)
            SetHostWindowTitle(argv[i] + 13);  // before the desktop window exists
        else args.push_back(argv[i]);
    }
    BuildResources();
    RegisterModuleResources(nullptr, &resources);
    SetReplayStateProvider([] {
        return "state ticks=" + std::to_string(ticks) + " answer=" + std::to_string(answer) +
               " fullscreen=" + (fullScreen ? "1" : "0");
    });
    return RunPlatform(static_cast<int>(args.size()), args.data(), &DemoMain);
}
