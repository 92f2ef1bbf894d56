// The desktop backend module: an SDL2 window showing the device screen
// scaled by a whole factor with nearest-neighbour sampling. It draws through
// SDL's software path (the window's own surface, no renderer, framebuffer
// acceleration off), so no OpenGL context or driver threads are started, and
// it copies only the rectangle that changed.
//
// The left mouse button is the stylus (down, movement while down, up); the
// wheel is given to the sink as notches; keys map to the device's virtual
// keys. Nothing polls: Wait sleeps in SDL_WaitEventTimeout until an event,
// a wake-up or the deadline.

#include <SDL.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend/backend.h"

namespace hh::backend {
namespace {

constexpr char kNoDisplay[] =
    "vireskalen: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "Start it in a desktop session, or run it without a window: vireskalen --headless\n";

// Virtual-key codes of the device.
constexpr unsigned VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_LEFT = 0x25, VK_UP = 0x26,
                   VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_F1 = 0x70, VK_F2 = 0x71;

unsigned MapKey(SDL_Keycode key) {
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<unsigned>('0' + (key - SDLK_0));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<unsigned>('1' + (key - SDLK_KP_1));
    if (key == SDLK_KP_0) return '0';
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<unsigned>('A' + (key - SDLK_a));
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

class Desktop final : public Backend {
public:
    Desktop(InputSink* sink, int width, int height, int scale)
        : sink_(sink), width_(width), height_(height), scale_(scale) {}

    bool Open() {
        // X11 stores the window title as UTF-8 only under a UTF-8 character
        // type; the C locale leaves the desktop an empty title.
        if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the platform handles them
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Without a display SDL would fall back to a driver that shows
        // nothing, and the program would run unseen until killed.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        const bool chosen = driver != nullptr && *driver != 0;
        const auto set = [](const char* name) {
            const char* value = std::getenv(name);
            return value != nullptr && *value != 0;
        };
        if (!chosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
            std::fprintf(stderr, "%s", kNoDisplay);
            return false;
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr,
                         "cannot open the desktop window: %s (use --headless without a display)\n",
                         SDL_GetError());
            return false;
        }
        initialised_ = true;
        if (const char* current = SDL_GetCurrentVideoDriver();
            !chosen && current != nullptr &&
            (std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0)) {
            std::fprintf(stderr, "%s", kNoDisplay);
            return false;
        }
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width_ * scale_, height_ * scale_, SDL_WINDOW_SHOWN);
        if (!window_) {
            std::fprintf(stderr, "cannot create the desktop window: %s\n", SDL_GetError());
            return false;
        }
        wakeEvent_ = SDL_RegisterEvents(1);
        // Movement matters only while the stylus is down.
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
        SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
        SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);
        SDL_StopTextInput();
        return true;
    }

    ~Desktop() override {
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_Quit();
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    void Present(const Frame& frame) override {
        if (frame.width != width_ || frame.height != height_ || !frame.pixels) return;
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target) return;
        SDL_Surface* source =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(frame.pixels), width_,
                                               height_, 32, width_ * 4, SDL_PIXELFORMAT_RGB888);
        if (!source) return;
        SDL_Rect from{frame.changedLeft, frame.changedTop, frame.changedRight - frame.changedLeft,
                      frame.changedBottom - frame.changedTop};
        SDL_Rect to{from.x * scale_, from.y * scale_, from.w * scale_, from.h * scale_};
        if (scale_ == 1) SDL_BlitSurface(source, &from, target, &to);
        else SDL_BlitScaled(source, &from, target, &to);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurfaceRects(window_, &to, 1);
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

    void SetTitle(const std::string& utf8Title) override {
        title_ = utf8Title;
        SDL_SetWindowTitle(window_, title_.c_str());
    }

private:
    bool ToDevice(int wx, int wy, int* x, int* y) const {
        *x = wx / scale_;
        *y = wy / scale_;
        return wx >= 0 && wy >= 0 && *x < width_ && *y < height_;
    }

    void Handle(const SDL_Event& e) {
        int x = 0, y = 0;
        switch (e.type) {
            case SDL_QUIT:
                sink_->CloseRequested();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        sink_->CloseRequested();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        sink_->FocusChanged(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        sink_->FocusChanged(true);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        sink_->Exposed();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT || !ToDevice(e.button.x, e.button.y, &x, &y))
                    break;
                SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
                sink_->PenDown(x, y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
                if (ToDevice(e.button.x, e.button.y, &x, &y)) sink_->PenUp(x, y);
                break;
            case SDL_MOUSEMOTION:
                if ((e.motion.state & SDL_BUTTON_LMASK) && ToDevice(e.motion.x, e.motion.y, &x, &y))
                    sink_->PenMove(x, y);
                break;
            case SDL_MOUSEWHEEL: {
                int notches = e.wheel.y;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                if (notches != 0 && ToDevice(e.wheel.mouseX, e.wheel.mouseY, &x, &y))
                    sink_->Wheel(x, y, notches);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                unsigned vk = MapKey(e.key.keysym.sym);
                if (!vk) break;
                sink_->Key(vk, e.type == SDL_KEYDOWN, (e.key.keysym.mod & KMOD_CTRL) != 0);
                break;
            }
            default:
                break;
        }
    }

    InputSink* sink_;
    int width_, height_, scale_;
    bool initialised_ = false;
    SDL_Window* window_ = nullptr;
    Uint32 wakeEvent_ = 0;
    std::string title_;
};

}  // namespace
}  // namespace hh::backend

extern "C" __attribute__((visibility("default"))) hh::backend::Backend* VkCreateDesktopBackend(
    int abi, hh::backend::InputSink* sink, int width, int height, int scale) {
    if (abi != hh::backend::BACKEND_ABI || !sink || width <= 0 || height <= 0 || scale <= 0)
        return nullptr;
    auto* desktop = new hh::backend::Desktop(sink, width, height, scale);
    if (!desktop->Open()) {
        delete desktop;
        return nullptr;
    }
    return desktop;
}
