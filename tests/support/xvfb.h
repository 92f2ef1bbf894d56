// A private X server for a test (Xvfb with one 800 x 800 screen, no TCP),
// and the few Xlib calls the desktop tests make on its windows. Include
// after GoogleTest: Xlib defines macros (None, Bool, Status) that clash.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace vktest {

class Xvfb {
public:
    // "" when Xvfb is not on $PATH.
    static std::string Program() { return FindOnPath("Xvfb"); }
    // Starts the server with the given environment (see ChildOptions) and
    // waits until it reports its display; false when it did not come up.
    bool Start(const std::vector<std::string>& env = {}, bool inherit = true,
               int timeoutSeconds = 30);
    const std::string& DisplayName() const { return display_; }  // ":N"

private:
    Child server_;
    std::string display_;
};

// The last mapped top-level window of exactly that size, or 0; with a pid,
// only a window of that process (its _NET_WM_PID), so that a window of an
// earlier run that the server has not taken down yet is never taken for it.
Window FindMappedWindow(Display* d, int width, int height, pid_t pid = 0);
// The window's pixels in a rectangle, 0xRRGGBB row by row (empty when it
// cannot be read), and one pixel (0xFFFFFFFF when it cannot be read).
std::vector<std::uint32_t> Pixels(Display* d, Window w, int x, int y, int width, int height);
unsigned long PixelAt(Display* d, Window w, int x, int y);
// The title as the window manager reads it (_NET_WM_NAME, UTF-8).
std::string WindowTitle(Display* d, Window w);
// What the window manager's close button sends: WM_DELETE_WINDOW.
void RequestClose(Display* d, Window w);

}  // namespace vktest
