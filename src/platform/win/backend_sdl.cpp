// The desktop backend: an SDL2 window showing the device screen scaled by a
// whole factor with nearest-neighbour sampling. The left mouse button is the
// stylus (down and up only); keys map to the device's virtual keys; closing
// the window sends the close message to the program's main window; losing
// the window's focus deactivates the active window.
//
// Nothing polls: Wait sleeps in SDL_WaitEventTimeout until an event or the
// next timer, and Present runs only when the composed screen changed.

#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "platform/win/internal.h"

namespace hh::win {
namespace {

std::string& HostTitle() {
    static std::string title;
    return title;
}

UINT MapKey(SDL_Keycode key) {
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<UINT>('1' + (key - SDLK_KP_1));
    if (key == SDLK_KP_0) return '0';
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_F1:
            return VK_F1;
        case SDLK_F2:
            return VK_F2;
        default:
            return 0;
    }
}

class SdlBackend : public Backend {
public:
    bool Open(int width, int height, int scale) {
        width_ = width;
        height_ = height;
        scale_ = scale;
        // X11 stores the window title as UTF-8 only under a UTF-8 character
        // type; the C locale leaves the desktop an empty title.
        if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "cannot open the desktop window: %s (use --headless without a display)\n",
                         SDL_GetError());
            return false;
        }
        initialised_ = true;
        window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                                   height * scale, SDL_WINDOW_SHOWN);
        if (!window_) return Fail("window");
        // The screen is small: the software renderer is cheap and needs
        // nothing of the machine's graphics stack.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return Fail("renderer");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) return Fail("texture");
        wakeEvent_ = SDL_RegisterEvents(1);
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
        SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
        SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);
        SDL_StopTextInput();
        return true;
    }

    ~SdlBackend() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_Quit();
    }

    void Present(const gdi::Surface& screen) override {
        if (screen.width != width_ || screen.height != height_) return;
        std::string title = HostTitle();
        if (title.empty()) {
            if (Window* main = Live(MainWindow())) title = ToUtf8(main->title);
        }
        if (title != title_) {
            title_ = title;
            SDL_SetWindowTitle(window_, title.c_str());
        }
        SDL_UpdateTexture(texture_, nullptr, screen.pixels.data(), width_ * 4);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    void Wait(int timeoutMs) override {
        SDL_Event e;
        int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
        if (!got) return;
        Handle(e);
        while (SDL_PollEvent(&e)) Handle(e);
    }

    void Wake() override {
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    void Raise() override {
        SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
    }

    bool IsHeadless() const override { return false; }

private:
    bool Fail(const char* what) {
        std::fprintf(stderr, "cannot create the desktop %s: %s\n", what, SDL_GetError());
        return false;
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                InputCloseMain();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        InputCloseMain();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        SetDeviceFocus(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        SetDeviceFocus(true);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        MarkScreenDirty();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.button != SDL_BUTTON_LEFT) break;
                int x = e.button.x / scale_, y = e.button.y / scale_;
                if (x < 0 || y < 0 || x >= width_ || y >= height_) break;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    InputPenDown(x, y);
                else
                    InputPenUp(x, y);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                UINT vk = MapKey(e.key.keysym.sym);
                if (!vk) break;
                bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
                InputKey(vk, e.type == SDL_KEYDOWN, ctrl);
                break;
            }
            default:
                break;
        }
    }

    int width_ = 0, height_ = 0, scale_ = 1;
    bool initialised_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Uint32 wakeEvent_ = 0;
    std::string title_ = "\x01";
};

}  // namespace

}  // namespace hh::win

namespace hh {

void SetHostWindowTitle(const std::string& utf8Title) {
    win::HostTitle() = utf8Title;
    win::MarkScreenDirty();
}

}  // namespace hh

namespace hh::win {

std::unique_ptr<Backend> MakeSdlBackend(int width, int height, int scale) {
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->Open(width, height, scale)) return nullptr;
    return backend;
}

}  // namespace hh::win
