// The desktop backend module: a resizable SDL2 window showing the device
// screen. The platform draws the screen at the window's resolution, a whole
// factor (1 to 8) the largest at which the device fits; the rest of the
// window is a margin of the colour the frames give, the device centred in
// it. Frames come at that factor already, so presenting copies only the
// rectangle that changed, unscaled, through SDL's software path (the
// window's own surface, no renderer, framebuffer acceleration off): no
// OpenGL context or driver threads are started.
//
// Maximising, full screen (F11 or the window manager's) and any size work:
// a new size picks a new factor and asks the platform for all of it again.
//
// The left mouse button is the stylus (down, movement while down, up); the
// wheel is given to the sink as notches; keys map to the device's virtual
// keys. Nothing polls: Wait sleeps in SDL_WaitEventTimeout until an event,
// a wake-up or the deadline.

#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/backend/backend.h"
#include "platform/backend/desktop/x11_errors.h"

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

constexpr int MAX_SCALE = 8;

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
        IgnoreLateWakeUpErrors();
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
        if (scale_ <= 0) scale_ = FirstScale();
        // Hidden until the first frame, so a kept placement given before
        // then is how it first appears.
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width_ * scale_, height_ * scale_,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!window_) {
            std::fprintf(stderr, "cannot create the desktop window: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetWindowMinimumSize(window_, width_, height_);
        normalWidth_ = width_ * scale_;
        normalHeight_ = height_ * scale_;
        wakeEvent_ = SDL_RegisterEvents(1);
        // Movement matters only while the stylus is down.
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
        SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
        SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);
        SDL_StopTextInput();
        return true;
    }

    ~Desktop() override {
        {
            // No wake-up is pushed from another thread once the window goes.
            std::lock_guard<std::mutex> lock(wakeMutex_);
            closing_ = true;
        }
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_Quit();
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    int Scale() const override { return scale_; }

    bool GetPlacement(Placement* out) const override {
        const Uint32 flags = SDL_GetWindowFlags(window_);
        out->maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        out->fullScreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        out->width = normalWidth_;
        out->height = normalHeight_;
        return true;
    }

    void SetPlacement(const Placement& placement) override {
        if (placement.width >= width_ && placement.height >= height_ && placement.width <= 16384 &&
            placement.height <= 16384) {
            SDL_SetWindowSize(window_, placement.width, placement.height);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            normalWidth_ = placement.width;
            normalHeight_ = placement.height;
        }
        if (placement.maximised) SDL_MaximizeWindow(window_);
        if (placement.fullScreen) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        Resized();
        sink_->Exposed();
    }

    std::uint32_t* Shown(int width, int height, int scale, std::size_t* pitchPixels) override {
        if (!valid_ || scale != scale_ || width != width_ * scale_ || height != height_ * scale_)
            return nullptr;
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target || SDL_MUSTLOCK(target) || target->pitch % 4 != 0 ||
            (target->format->format != SDL_PIXELFORMAT_RGB888 &&
             target->format->format != SDL_PIXELFORMAT_ARGB8888))
            return nullptr;
        *pitchPixels = static_cast<std::size_t>(target->pitch / 4);
        return static_cast<std::uint32_t*>(target->pixels) +
               static_cast<std::size_t>(offsetY_) * *pitchPixels + offsetX_;
    }

    void Present(const Frame& frame) override {
        if (!shown_) {
            SDL_ShowWindow(window_);
            shown_ = true;
            const int before = scale_;
            Resized();
            if (scale_ != before) {
                sink_->Exposed();
                return;
            }
        }
        // A frame of another factor than the window's is stale: the
        // platform draws the next one at the factor Exposed told it.
        if (frame.scale != scale_ || frame.width != width_ * scale_ ||
            frame.height != height_ * scale_ || !frame.pixels)
            return;
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target) return;
        const bool whole = frame.changedLeft == 0 && frame.changedTop == 0 &&
                           frame.changedRight == frame.width && frame.changedBottom == frame.height;
        if (whole || margin_ != frame.margin) FillMargin(target, frame.margin);
        SDL_Rect from{frame.changedLeft, frame.changedTop, frame.changedRight - frame.changedLeft,
                      frame.changedBottom - frame.changedTop};
        SDL_Rect to{from.x + offsetX_, from.y + offsetY_, from.w, from.h};
        if (frame.inPlace) {
            if (valid_) SDL_UpdateWindowSurfaceRects(window_, &to, 1);
            return;
        }
        if (target->format->format == SDL_PIXELFORMAT_RGB888 ||
            target->format->format == SDL_PIXELFORMAT_ARGB8888) {
            // The window's pixels are ours already: row copies.
            if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
            const std::size_t bytes = static_cast<std::size_t>(from.w) * 4;
            for (int y = 0; y < from.h; ++y) {
                const std::uint32_t* src =
                    frame.pixels + static_cast<std::size_t>(from.y + y) * frame.width + from.x;
                auto* dst = static_cast<std::uint8_t*>(target->pixels) +
                            static_cast<std::size_t>(to.y + y) * target->pitch +
                            static_cast<std::size_t>(to.x) * 4;
                std::memcpy(dst, src, bytes);
            }
            if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        } else {
            SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<std::uint32_t*>(frame.pixels), frame.width, frame.height, 32,
                frame.width * 4, SDL_PIXELFORMAT_RGB888);
            if (!source) return;
            SDL_BlitSurface(source, &from, target, &to);
            SDL_FreeSurface(source);
        }
        if (whole) SDL_UpdateWindowSurface(window_);
        else SDL_UpdateWindowSurfaceRects(window_, &to, 1);
        if (whole) valid_ = true;
    }

    void Wait(int timeoutMs) override {
        SDL_Event e;
        int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
        if (!got) return;
        Handle(e);
        while (SDL_PollEvent(&e)) Handle(e);
    }

    void Wake() override {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        if (closing_) return;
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
    // The largest factor at which the device fits 85 % of the screen's
    // height (and its usable width).
    int FirstScale() const {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return 2;
        const int byHeight = usable.h * 85 / 100 / height_;
        const int byWidth = usable.w / width_;
        return std::clamp(std::min(byHeight, byWidth), 1, MAX_SCALE);
    }

    // After any change of the window's size: the factor that fits, the
    // device centred, and (if the factor changed) the platform told to draw
    // at it.
    void Resized() {
        // The window's surface may be made again below: the platform stops
        // drawing in the pixels lent before they go.
        sink_->ShownWithdrawn();
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const Uint32 flags = SDL_GetWindowFlags(window_);
        if (!(flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN_DESKTOP)) && w > 0 && h > 0) {
            normalWidth_ = w;
            normalHeight_ = h;
        }
        if (SDL_Surface* target = SDL_GetWindowSurface(window_)) {
            w = target->w;
            h = target->h;
        }
        scale_ = std::clamp(std::min(w / width_, h / height_), 1, MAX_SCALE);
        offsetX_ = std::max(0, (w - width_ * scale_) / 2);
        offsetY_ = std::max(0, (h - height_ * scale_) / 2);
        margin_ = ~0u;   // the margin is painted again with the next frame
        valid_ = false;  // and the device's pixels with the next whole frame
    }

    void FillMargin(SDL_Surface* target, std::uint32_t colour) {
        margin_ = colour;
        const Uint32 pixel =
            SDL_MapRGB(target->format, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
        const int dw = width_ * scale_, dh = height_ * scale_;
        const SDL_Rect bands[] = {
            {0, 0, target->w, offsetY_},
            {0, offsetY_ + dh, target->w, target->h - offsetY_ - dh},
            {0, offsetY_, offsetX_, dh},
            {offsetX_ + dw, offsetY_, target->w - offsetX_ - dw, dh},
        };
        for (const SDL_Rect& band : bands)
            if (band.w > 0 && band.h > 0) SDL_FillRect(target, &band, pixel);
    }

    bool ToDevice(int wx, int wy, int* x, int* y) const {
        wx -= offsetX_;
        wy -= offsetY_;
        if (wx < 0 || wy < 0) return false;
        *x = wx / scale_;
        *y = wy / scale_;
        return *x < width_ && *y < height_;
    }

    void ToggleFullScreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                        Resized();
                        sink_->Exposed();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        margin_ = ~0u;
                        valid_ = false;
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
                if (e.key.keysym.sym == SDLK_F11) {
                    if (e.type == SDL_KEYDOWN && !e.key.repeat) ToggleFullScreen();
                    break;
                }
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
    int offsetX_ = 0, offsetY_ = 0;
    int normalWidth_ = 0, normalHeight_ = 0;
    std::uint32_t margin_ = ~0u;
    bool initialised_ = false;
    bool shown_ = false;
    bool valid_ = false;  // the window surface holds the last frame
    SDL_Window* window_ = nullptr;
    Uint32 wakeEvent_ = 0;
    std::mutex wakeMutex_;  // Wake (any thread) against the window's end
    bool closing_ = false;
    std::string title_;
};

}  // namespace
}  // namespace hh::backend

extern "C" __attribute__((visibility("default"))) hh::backend::Backend* VkCreateDesktopBackend(
    int abi, hh::backend::InputSink* sink, int width, int height, int scale) {
    if (abi != hh::backend::BACKEND_ABI || !sink || width <= 0 || height <= 0 || scale < 0 ||
        scale > 8)
        return nullptr;
    auto* desktop = new hh::backend::Desktop(sink, width, height, scale);
    if (!desktop->Open()) {
        delete desktop;
        return nullptr;
    }
    return desktop;
}
