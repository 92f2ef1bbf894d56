// Resources, accelerators, the menu bar and its popups, dialogs, full screen
// and the input panel, driven through the platform's interface.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/resource.h"
#include "platform/runtime.h"
#include "platform/window.h"

namespace {

using namespace hh;
namespace ht = hh::testing;

std::vector<unsigned char> MakeBmp(int w, int h, unsigned char r, unsigned char g,
                                   unsigned char b) {
    int row = (w * 3 + 3) & ~3;
    std::uint32_t size = 54 + static_cast<std::uint32_t>(row * h);
    std::vector<unsigned char> out(size, 0);
    auto put32 = [&](int at, std::uint32_t v) {
        std::memcpy(&out[static_cast<std::size_t>(at)], &v, 4);
    };
    auto put16 = [&](int at, std::uint16_t v) {
        std::memcpy(&out[static_cast<std::size_t>(at)], &v, 2);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<std::uint32_t>(row * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
            out[at] = b;
            out[at + 1] = g;
            out[at + 2] = r;
        }
    return out;
}

const std::vector<unsigned char> bitmap = MakeBmp(7, 5, 0, 128, 0);
const std::vector<unsigned char> icon16 = MakeBmp(16, 16, 255, 0, 0);
const std::vector<unsigned char> icon32 = MakeBmp(32, 32, 0, 0, 255);

ResourceTable MakeTable() {
    ResourceTable t;
    t.strings = {{1, u"Файл"}, {2, u"Помощь"}, {3, u"Вирескален"}};
    t.menus = {
        {129,
         {{u"Файл",
           0,
           MF_POPUP,
           {{u"Тренировка", 100, 0, {}},
            {nullptr, 0, MF_SEPARATOR, {}},
            {u"Обучение", 101, 0, {}},
            {u"Выход", 102, 0, {}}}},
          {u"Помощь", 0, MF_POPUP, {{u"Справка", 200, 0, {}}, {u"Серый", 201, MF_GRAYED, {}}}}}}};
    t.menuBars = {{129, 129, {{40004, 1, 0}, {40001, 2, 1}}}};
    t.accelerators = {{2,
                       {{FVIRTKEY | FNOINVERT | FCONTROL, 'A', 40002},
                        {FVIRTKEY | FNOINVERT | FCONTROL, 'Q', 40000}}}};
    t.dialogs = {{105,
                  u"О программе",
                  156,
                  129,
                  WS_POPUP | WS_CAPTION,
                  u"MS Sans Serif",
                  8,
                  {{DialogControlKind::Icon, nullptr, 101, 12, 12, 20, 20, 201},
                   {DialogControlKind::Static, u"Вирескален PDA 1.0", 0, 14, 36, 124, 8, 202}}}};
    t.bitmaps = {{111, {bitmap.data()}, {bitmap.size()}}};
    t.icons = {{101, {icon16.data(), icon32.data()}, {icon16.size(), icon32.size()}}};
    return t;
}

struct Record {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};
std::vector<Record> log;

LRESULT MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND || m == WM_ACTIVATE || m == WM_KEYDOWN || m == WM_CHAR || m == WM_KEYUP)
        log.push_back({w, m, wp});
    return DefWindowProcW(w, m, wp, lp);
}

std::vector<UINT> Commands() {
    std::vector<UINT> out;
    for (const auto& r : log)
        if (r.message == WM_COMMAND) out.push_back(LOWORD(r.wParam));
    return out;
}

class WinShell : public ::testing::Test {
protected:
    void SetUp() override {
        log.clear();
        table = MakeTable();
        ht::StartHeadless();
        RegisterModuleResources(nullptr, &table);
        WindowClass wc{};
        wc.wndProc = &MainProc;
        wc.background = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.className = u"ShellTest";
        ASSERT_NE(RegisterClassW(&wc), 0);
        main = CreateWindowExW(0, u"ShellTest", u"Вирескален", WS_VISIBLE, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(main, nullptr);
        ht::RunUntilIdle();
        log.clear();
    }
    void TearDown() override {
        ht::SetIdleHandler(nullptr);
        ht::Shutdown();
        RegisterModuleResources(nullptr, nullptr);
    }
    HWND MakeMenuBar() {
        MenuBarInfo mb{};
        mb.size = sizeof mb;
        mb.parent = main;
        mb.toolBarId = 129;
        mb.resourceInstance = GetModuleHandleW(nullptr);
        EXPECT_TRUE(SHCreateMenuBar(&mb));
        return mb.menuBar;
    }
    // Runs a loop like the program's until the idle steps are used up.
    void RunLoop(HACCEL accel, std::vector<std::function<void()>> steps) {
        std::size_t next = 0;
        ht::SetIdleHandler([&] {
            if (next < steps.size()) steps[next++]();
            else PostQuitMessage(0);
        });
        MSG msg{};
        while (GetMessageW(&msg, nullptr, 0, 0)) {
            if (accel && TranslateAcceleratorW(msg.hwnd, accel, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        ht::SetIdleHandler(nullptr);
    }
    ResourceTable table;
    HWND main = nullptr;
};

TEST_F(WinShell, StringsMenusAndDialogResources) {
    WCHAR buf[32];
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 3, buf, 32), 10);
    EXPECT_EQ(std::u16string(buf), u"Вирескален");
    EXPECT_EQ(LoadStringW(nullptr, 3, buf, 4), 3);  // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(buf), u"Вир");
    EXPECT_EQ(LoadStringW(nullptr, 999, buf, 32), 0);
    HMENU menu = LoadMenuW(nullptr, 129);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 4);
    EXPECT_EQ(GetSubMenu(menu, 2), nullptr);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(LoadMenuW(nullptr, 5), nullptr);
    HRSRC res = FindResourceW(nullptr, 105, RT_DIALOG);
    ASSERT_NE(res, nullptr);
    auto* dlg = static_cast<const DialogTemplate*>(LoadResource(nullptr, res));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->cx, 156);
    EXPECT_EQ(FindResourceW(nullptr, 106, RT_DIALOG), nullptr);
    EXPECT_EQ(LoadAcceleratorsW(nullptr, 3), nullptr);
}

TEST_F(WinShell, ReplacingTheTableForgetsWhatWasMadeFromTheOldOne) {
    HACCEL before = LoadAcceleratorsW(nullptr, 2);
    ASSERT_NE(before, nullptr);
    auto other = std::make_unique<ResourceTable>();
    other->accelerators = {{2, {{FVIRTKEY | FCONTROL, 'Z', 555}}}};
    RegisterModuleResources(nullptr, other.get());
    table = ResourceTable{};  // the old table is gone
    HACCEL accel = LoadAcceleratorsW(nullptr, 2);
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, 101), nullptr);
    RunLoop(accel, {[] { ht::KeyDown('Z', true); }, [] { ht::KeyDown('A', true); }});
    std::vector<UINT> expected = {555};
    EXPECT_EQ(Commands(), expected);
    RegisterModuleResources(nullptr, nullptr);
}

TEST_F(WinShell, BitmapsAndIconsFromBmpBytes) {
    HBITMAP b = LoadBitmapW(nullptr, 111);
    ASSERT_NE(b, nullptr);
    BitmapInfo info{};
    ASSERT_NE(GetObjectW(reinterpret_cast<HGDIOBJ>(b), sizeof info, &info), 0);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(LoadBitmapW(nullptr, 112), nullptr);
    HICON icon = LoadIconW(nullptr, 101);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, 101), icon);  // one per module and id
    // DrawIcon picks the 32 x 32 image.
    HDC dc = GetDC(main);
    ASSERT_TRUE(DrawIcon(dc, 10, 10, icon));
    ReleaseDC(main, dc);
    EXPECT_EQ(ht::ScreenPixel(10 + 31, 26 + 10 + 31), 0x0000FFu);
    EXPECT_EQ(ht::ScreenPixel(10 + 32, 26 + 10 + 32), 0xFFFFFFu);
}

// The screen's pixels are made on first use: its own context, taken before
// anything was composed, still covers the whole screen, and the windows
// composed afterwards show as before.
TEST_F(WinShell, ScreenContextBeforeTheFirstComposeCoversTheWholeScreen) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{239, 319}, std::pair{120, 160}}) {
        SetPixel(screen, x, y, 0x00FF00u);
        EXPECT_EQ(GetPixel(screen, x, y), 0x00FF00u) << x << "," << y;
    }
    EXPECT_EQ(GetPixel(screen, 240, 0), CLR_INVALID);
    ReleaseDC(nullptr, screen);
    HDC dc = GetDC(main);
    SetPixel(dc, 5, 5, 0x0000FFu);  // red, as a COLORREF
    ReleaseDC(main, dc);
    EXPECT_EQ(ht::ScreenPixel(5, 26 + 5), 0xFF0000u);
    EXPECT_EQ(ht::ScreenPixel(6, 26 + 5), 0xFFFFFFu);
}

TEST_F(WinShell, AcceleratorsTurnCtrlKeysIntoCommandsAndLeaveOtherKeysAlone) {
    HACCEL accel = LoadAcceleratorsW(nullptr, 2);
    ASSERT_NE(accel, nullptr);
    RunLoop(accel, {[] { ht::KeyDown('A', true); }, [] { ht::KeyUp('A', true); },
                    [] { ht::KeyDown('Q', true); }, [] { ht::KeyDown('A', false); }});
    std::vector<UINT> expected = {40002, 40000};
    EXPECT_EQ(Commands(), expected);
    // The translated key downs do not reach the window; the plain one does,
    // with its character.
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const auto& r : log)
        if (r.message != WM_COMMAND && r.message != WM_ACTIVATE)
            keys.push_back({r.message, r.wParam});
    std::vector<std::pair<UINT, WPARAM>> expectedKeys = {
        {WM_KEYUP, 'A'}, {WM_KEYDOWN, 'A'}, {WM_CHAR, u'a'}};
    EXPECT_EQ(keys, expectedKeys);
}

TEST_F(WinShell, MenuBarSitsAtTheBottomAndAnswersWithItsMenu) {
    HWND bar = MakeMenuBar();
    ASSERT_NE(bar, nullptr);
    Rect r{};
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.top, 294);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 240);
    auto menu = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETMENU, 0, 0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetParent(bar), main);
    // The input-panel button lies above the bar at its right end.
    Rect sip{};
    GetWindowRect(FindWindowW(u"MS_SIPBUTTON", nullptr), &sip);
    EXPECT_EQ(sip.right, 240);
    EXPECT_EQ(sip.top, 294);
    ht::RunUntilIdle();
    EXPECT_EQ(ht::ScreenPixel(2, 296), 0xD8D8D8u);
    // Destroying the owner takes the bar with it.
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(bar));
}

TEST_F(WinShell, MenuBarButtonOpensItsPopupUpwardsAndKeysChooseAnItem) {
    HWND bar = MakeMenuBar();
    Rect popup{};
    RunLoop(nullptr, {[] { ht::Tap(5, 307); },
                      [&] {
                          HWND p = FindWindowW(u"HHPopupMenu", nullptr);
                          ASSERT_NE(p, nullptr);
                          GetWindowRect(p, &popup);
                          ht::KeyDown(VK_DOWN);  // Тренировка
                          ht::KeyDown(VK_DOWN);  // over the separator to Обучение
                          ht::KeyDown(VK_RETURN);
                      }});
    EXPECT_EQ(popup.left, 0);
    EXPECT_EQ(popup.bottom, 294);
    EXPECT_EQ(popup.bottom - popup.top, 2 + 3 * 20 + 7);
    std::vector<UINT> expected = {101};
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(FindWindowW(u"HHPopupMenu", nullptr), nullptr);
    (void)bar;
}

TEST_F(WinShell, PopupChoiceByStylusArrivesAtTheMenuBarOwner) {
    HWND bar = MakeMenuBar();
    auto menu = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETMENU, 0, 0));
    struct Case {
        int popup;
        int dy;  // from the popup's top
        std::vector<UINT> commands;
    };
    const Case cases[] = {
        {0, 1 + 20 + 7 + 20 + 10, {102}},  // Выход, below the separator
        {0, 1 + 20 + 3, {}},               // the separator chooses nothing
        {1, 1 + 20 + 10, {}},              // a grayed item
        {1, 1 + 10, {200}},
        {1, -30, {}},  // a tap outside closes the menu
    };
    for (const Case& c : cases) {
        log.clear();
        ht::SetIdleHandler([&] {
            HWND p = FindWindowW(u"HHPopupMenu", nullptr);
            if (!p) {
                PostQuitMessage(0);
                return;
            }
            Rect r{};
            GetWindowRect(p, &r);
            ht::Tap(r.left + 10, r.top + c.dy);
            if (c.dy > 0 && c.commands.empty()) ht::KeyDown(VK_ESCAPE);
        });
        PostMessageW(main, WM_NULL, 0, 0);
        TrackPopupMenuEx(GetSubMenu(menu, c.popup), TPM_LEFTALIGN | TPM_BOTTOMALIGN, 20, 294, bar,
                         nullptr);
        ht::RunUntilIdle();
        EXPECT_EQ(Commands(), c.commands) << "popup " << c.popup << " dy " << c.dy;
        ht::SetIdleHandler(nullptr);
    }
}

LRESULT dialogEndOnClose = 16;
std::vector<UINT> dialogLog;
BOOL CALLBACK_About(HWND d, UINT m, WPARAM wp, LPARAM) {
    dialogLog.push_back(m);
    if (m == WM_INITDIALOG) {
        ShInitDlgInfo info{SHIDIM_FLAGS, d, 0x2D};
        SHInitDialog(&info);
        return 1;
    }
    if (m == WM_COMMAND && LOWORD(wp) == 1) {
        EndDialog(d, 1);
        return 1;
    }
    if (m == WM_CLOSE) {
        EndDialog(d, dialogEndOnClose);
        return 1;
    }
    return 0;
}

TEST_F(WinShell, DialogFromTemplateRunsModallyAndEndsByItsOkButtonReturnOrClosing) {
    auto* tmpl = static_cast<const DialogTemplate*>(
        LoadResource(nullptr, FindResourceW(nullptr, 105, RT_DIALOG)));
    ASSERT_NE(tmpl, nullptr);
    struct Case {
        const char* how;
        LRESULT result;
    };
    const Case cases[] = {{"tap ok", 1}, {"return", 1}, {"escape", 16}};
    for (const Case& c : cases) {
        log.clear();
        dialogLog.clear();
        Rect dr{};
        std::uint32_t menuBarPixel = 0;
        ht::SetIdleHandler([&] {
            HWND d = GetActiveWindow();
            ASSERT_NE(d, main);
            GetWindowRect(d, &dr);
            menuBarPixel = ht::ScreenPixel(100, 310);
            std::string how = c.how;
            if (how == "tap ok") ht::Tap(dr.right - 20, dr.top + 12);
            else ht::KeyDown(how == "return" ? VK_RETURN : VK_ESCAPE);
        });
        LRESULT r = DialogBoxIndirectParamW(nullptr, tmpl, main, &CALLBACK_About, 0);
        EXPECT_EQ(r, c.result) << c.how;
        // Sized to the work area (the task bar is shown) less the empty menu
        // bar (flag 0x20) below it, in the menu bar's grey.
        EXPECT_EQ(dr.top, 26) << c.how;
        EXPECT_EQ(dr.bottom, 294) << c.how;
        EXPECT_EQ(menuBarPixel, 0xD8D8D8u) << c.how;
        EXPECT_EQ(dr.right - dr.left, 240) << c.how;
        ASSERT_FALSE(dialogLog.empty());
        EXPECT_EQ(dialogLog.front(), WM_INITDIALOG);
        std::vector<WPARAM> activations;
        for (const auto& rec : log)
            if (rec.message == WM_ACTIVATE) activations.push_back(rec.wParam);
        std::vector<WPARAM> expected = {WA_INACTIVE, WA_ACTIVE};
        EXPECT_EQ(activations, expected) << c.how;
        EXPECT_EQ(GetActiveWindow(), main);
        EXPECT_EQ(FindWindowW(u"HHMenuBar", nullptr), nullptr)
            << "the empty menu bar went with the dialog";
    }
}

TEST_F(WinShell, FullScreenFlagsHideAndShowTheShellWindows) {
    HWND task = FindWindowW(u"HHTaskBar", nullptr);
    HWND sipButton = FindWindowW(u"MS_SIPBUTTON", nullptr);
    ASSERT_TRUE(IsWindowVisible(task));
    ASSERT_TRUE(IsWindowVisible(sipButton));
    SHFullScreen(main, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
    EXPECT_FALSE(IsWindowVisible(task));
    EXPECT_FALSE(IsWindowVisible(sipButton));
    SHFullScreen(main, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
    EXPECT_TRUE(IsWindowVisible(task));
    EXPECT_TRUE(IsWindowVisible(sipButton));
    ht::RunUntilIdle();
    EXPECT_EQ(ht::ScreenPixel(120, 2), 0x122A6Eu);  // the task bar's blue
}

TEST_F(WinShell, InputPanelButtonTogglesThePanelWhoseKeysReachTheActiveWindow) {
    MakeMenuBar();
    HWND sip = FindWindowW(u"SipWndClass", nullptr);
    ASSERT_FALSE(IsWindowVisible(sip));
    ht::Tap(230, 307);
    EXPECT_TRUE(IsWindowVisible(sip));
    Rect r{};
    GetWindowRect(sip, &r);
    EXPECT_EQ(r.bottom, 294);
    // The first key of the first row is "1".
    ht::Tap(r.left + 5, r.top + 5);
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (const auto& rec : log)
        if (rec.hwnd == main && (rec.message == WM_KEYDOWN || rec.message == WM_KEYUP))
            keys.push_back({rec.message, rec.wParam});
    std::vector<std::pair<UINT, WPARAM>> expected = {{WM_KEYDOWN, '1'}, {WM_KEYUP, '1'}};
    EXPECT_EQ(keys, expected);
    // The last key, "Esc", shows its whole label: ink inside the key, and
    // the columns just inside its frame left white.
    const int left = r.left + 9 * 24 + 2, right = r.right - 3, top = r.top + 62,
              bottom = r.top + 78;
    bool ink = false, edgeClear = true;
    for (int y = top; y < bottom; ++y) {
        edgeClear = edgeClear && ht::ScreenPixel(left, y) == 0xFFFFFFu &&
                    ht::ScreenPixel(right, y) == 0xFFFFFFu;
        for (int x = left + 1; x < right; ++x) ink = ink || ht::ScreenPixel(x, y) < 0x808080u;
    }
    EXPECT_TRUE(ink);
    EXPECT_TRUE(edgeClear);
    ht::Tap(230, 307);
    EXPECT_FALSE(IsWindowVisible(sip));
}

TEST_F(WinShell, ActivationRecordFollowsTheInputPanel) {
    ActivateInfo info{12, nullptr, 0};
    HWND sip = FindWindowW(u"SipWndClass", nullptr);
    ShowWindow(sip, SW_SHOW);
    SHHandleWMActivate(main, WA_INACTIVE, 0, &info, 0);
    EXPECT_EQ(info.flags & 0x2u, 0x2u);
    ShowWindow(sip, SW_HIDE);
    SHHandleWMActivate(main, WA_ACTIVE, 0, &info, 0);
    EXPECT_TRUE(IsWindowVisible(sip));  // up again, as it was when deactivated
    EXPECT_EQ(info.flags & 0x4u, 0x4u);
    EXPECT_TRUE(SHHandleWMSettingChange(main, 0, 0, &info));
}

// Whether the box shows its "more" sign (a triangle in the scroll colour)
// in the band of rows [top, bottom) of the screen, near the box's middle.
bool SignIn(const Rect& box, int top, int bottom) {
    const int cx = (box.left + box.right) / 2;
    for (int y = top; y < bottom; ++y)
        for (int x = cx - 40; x <= cx + 40; ++x)
            if (ht::ScreenPixel(x, y) == 0x316AC5u) return true;
    return false;
}

// A text of 25 lines in a box: the box stays inside the work area, shows
// that more follows below, scrolls by the keys, the wheel and dragging,
// and its OK button is always there to press.
TEST_F(WinShell, TallMessageBoxScrollsInsideTheWorkAreaWithItsButtonsVisible) {
    std::u16string text;
    for (int i = 1; i <= 25; ++i)
        text += u"Строка подсказки номер " + std::u16string(1, u'0' + i % 10) + u"\n";
    text.pop_back();
    enum class How { Keys, Wheel, Drag };
    for (How how : {How::Keys, How::Wheel, How::Drag}) {
        Rect box{};
        bool signBelowFirst = false, signAboveFirst = true, signBelowLast = true,
             signAboveLast = false;
        int step = 0;
        ht::SetIdleHandler([&] {
            switch (step++) {
                case 0:
                    GetWindowRect(FindWindowW(u"HHMessageBox", nullptr), &box);
                    signBelowFirst = SignIn(box, box.bottom - 44, box.bottom - 32);
                    signAboveFirst = SignIn(box, box.top + 22, box.top + 30);
                    for (int i = 0; i < 40; ++i) {
                        if (how == How::Keys) ht::KeyDown(VK_DOWN);
                        if (how == How::Wheel)
                            ht::Wheel((box.left + box.right) / 2, box.top + 60, -1);
                    }
                    if (how == How::Drag) {
                        ht::PenDown(box.left + 60, box.bottom - 50);
                        ht::PenMove(box.left + 60, box.bottom - 200);
                        ht::PenMove(box.left + 60, box.top - 400);
                        ht::PenUp(box.left + 60, box.top - 400);
                    }
                    break;
                case 1:
                    signBelowLast = SignIn(box, box.bottom - 44, box.bottom - 32);
                    signAboveLast = SignIn(box, box.top + 22, box.top + 30);
                    ht::Tap((box.left + box.right) / 2, box.bottom - 20);  // OK
                    break;
                default:
                    ht::KeyDown(VK_ESCAPE);  // the box did not close: end it
                    break;
            }
        });
        EXPECT_EQ(MessageBoxW(main, text.c_str(), u"Вирескален", MB_OK), IDOK);
        EXPECT_EQ(step, 2) << "the OK button did not close the box";
        EXPECT_GE(box.top, 26);
        EXPECT_LE(box.bottom, 320);
        EXPECT_GT(box.bottom - box.top, 200);
        EXPECT_TRUE(signBelowFirst);
        EXPECT_FALSE(signAboveFirst);
        EXPECT_FALSE(signBelowLast) << static_cast<int>(how);
        EXPECT_TRUE(signAboveLast) << static_cast<int>(how);
    }
}

TEST_F(WinShell, ApplicationButtonGoesToTheAssociatedWindow) {
    EXPECT_TRUE(SHSetAppKeyWndAssoc(static_cast<BYTE>(VK_APP1), main));
    ht::KeyDown(VK_APP1);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().message, WM_KEYDOWN);
    EXPECT_EQ(log.back().wParam, VK_APP1);
}

}  // namespace
