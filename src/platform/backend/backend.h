// The edge of the platform: what shows the device screen and gives its input.
// A backend presents finished frames and waits; it knows nothing of windows.
// The headless backend is built in; the desktop backend (an SDL2 window) is a
// shared module, desktop.so, opened by name beside the other components only
// when a desktop window is wanted, so nothing else links or loads SDL2.
//
// The interface crosses a module boundary: it holds only plain values and
// abstract classes, and a module is created through one C entry point that
// checks BACKEND_ABI first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace hh::backend {

// Version of the interface below; a module built for another one is refused.
constexpr int BACKEND_ABI = 3;

// A composed screen: 0x00RRGGBB pixels, row by row, no padding, drawn at
// scale pixels for each device pixel (width and height count its own
// pixels). The changed rectangle (right and bottom exclusive, its own
// pixels) is where it differs from the frame presented before; the whole
// screen for the first frame. margin is the colour around the screen when
// the window is larger than it.
struct Frame {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int scale = 1;
    std::uint32_t margin = 0;
    int changedLeft = 0;
    int changedTop = 0;
    int changedRight = 0;
    int changedBottom = 0;
    // The changed rectangle was written into the backend's own pixels
    // already (see Backend::Shown): it only has to be shown.
    bool inPlace = false;
};

// What a backend delivers, in device pixels of the whole screen and the
// device's virtual-key codes. Called on the thread that runs Wait.
class InputSink {
public:
    virtual void PenDown(int x, int y) = 0;
    virtual void PenMove(int x, int y) = 0;  // only while the stylus is down
    virtual void PenUp(int x, int y) = 0;
    virtual void Key(unsigned virtualKey, bool down, bool ctrl) = 0;
    // Wheel turned over (x, y): positive notches away from the user.
    virtual void Wheel(int x, int y, int notches) = 0;
    virtual void CloseRequested() = 0;
    virtual void FocusChanged(bool focused) = 0;
    // What was shown is lost (window exposed or resized, perhaps to another
    // scale, see Backend::Scale): present all again.
    virtual void Exposed() = 0;
    // The pixels Backend::Shown lent are about to go (the window's surface
    // is made again): the platform takes back what it drew there now.
    virtual void ShownWithdrawn() = 0;

protected:
    ~InputSink() = default;
};

// The desktop window's size in its own pixels when it is neither maximised
// nor full screen, and whether it is either.
struct Placement {
    int width = 0;
    int height = 0;
    bool maximised = false;
    bool fullScreen = false;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Pixels of the frames it wants for each device pixel: the largest whole
    // factor (1 to 8) at which the device fits the window; 0 for a backend
    // that shows nothing and takes what the device is given.
    virtual int Scale() const { return 0; }
    // The window's placement, to keep for the next start; false when there
    // is no window.
    virtual bool GetPlacement(Placement* out) const {
        (void)out;
        return false;
    }
    // Gives the window a kept placement (before it is first shown, it opens
    // so).
    virtual void SetPlacement(const Placement& placement) { (void)placement; }
    // False when nothing is shown: frames are then not composed for it.
    virtual bool Shows() const { return true; }
    // Shows a frame; called only when something changed.
    virtual void Present(const Frame& frame) = 0;
    // The pixels the window shows of the device's screen, holding the last
    // frame exactly, when it has them at this size and scale: the platform
    // may then compare with them and write what changed straight into them
    // (and present with Frame::inPlace), and may go on drawing there between
    // frames: the backend reads them only in Present, and tells the sink
    // (ShownWithdrawn) before they go. Null otherwise, and after anything
    // that may have changed them (a new size, an exposure).
    virtual std::uint32_t* Shown(int width, int height, int scale, std::size_t* pitchPixels) {
        (void)width;
        (void)height;
        (void)scale;
        (void)pitchPixels;
        return nullptr;
    }
    // Sleeps until input arrives (given to the sink), Wake, or timeoutMs
    // milliseconds (-1: no limit).
    virtual void Wait(int timeoutMs) = 0;
    // Thread-safe: ends a Wait early.
    virtual void Wake() = 0;
    // Brings the desktop window to the front.
    virtual void Raise() {}
    // Title of the desktop window around the device.
    virtual void SetTitle(const std::string& utf8Title) { (void)utf8Title; }
};

// The screen in memory only; Wait polls a wake pipe.
std::unique_ptr<Backend> MakeHeadless();

// Opens directory/desktop.so and creates its backend: a resizable window
// for a device of width × height pixels, first opened at scale × scale
// pixels a device pixel, or with scale 0 at the largest factor that fits
// 85 % of the screen's height. Null (with the reason on standard error) when
// the module or the display is missing.
std::unique_ptr<Backend> LoadDesktop(const std::string& directory, InputSink* sink, int width,
                                     int height, int scale);

// The module's entry point, by this name.
inline constexpr char DESKTOP_ENTRY[] = "VkCreateDesktopBackend";
using DesktopEntryFn = Backend* (*)(int abi, InputSink* sink, int width, int height, int scale);

}  // namespace hh::backend
