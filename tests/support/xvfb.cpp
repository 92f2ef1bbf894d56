#include "support/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace vktest {

bool Xvfb::Start(const std::vector<std::string>& env, bool inherit, int timeoutSeconds) {
    const std::string program = Program();
    if (program.empty()) return false;
    ChildOptions options;
    options.env = env;
    options.inherit = inherit;
    options.wantFd3 = true;
    // -noreset: the server keeps running when its last client goes, so a
    // program started after another has ended never meets a server that is
    // starting over.
    if (!server_.Start({program, "-displayfd", "3", "-screen", "0", "800x800x24", "-nolisten",
                        "tcp", "-noreset"},
                       options))
        return false;
    const std::string number = server_.ReadFd3Line(timeoutSeconds * 1000);
    display_ = number.empty() ? "" : ":" + number;
    return !display_.empty();
}

namespace {

// The window's _NET_WM_PID, or 0 when it has none.
pid_t WindowPid(Display* d, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(d, "_NET_WM_PID", False);
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        data == nullptr)
        return 0;
    pid_t pid = 0;
    if (type == XA_CARDINAL && format == 32 && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
    return pid;
}

}  // namespace

Window FindMappedWindow(Display* d, int width, int height, pid_t pid) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &n) == 0) return 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable &&
            a.width == width && a.height == height &&
            (pid == 0 || WindowPid(d, children[i]) == pid))
            found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::vector<std::uint32_t> Pixels(Display* d, Window w, int x, int y, int width, int height) {
    std::vector<std::uint32_t> out;
    XImage* img = XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
    if (img == nullptr) return out;
    out.reserve(static_cast<std::size_t>(width) * height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            out.push_back(static_cast<std::uint32_t>(XGetPixel(img, i, j) & 0xFFFFFF));
    XDestroyImage(img);
    return out;
}

unsigned long PixelAt(Display* d, Window w, int x, int y) {
    XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (img == nullptr) return 0xFFFFFFFFul;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

std::string WindowTitle(Display* d, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) != Success ||
        data == nullptr)
        return "";
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
}

void RequestClose(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

}  // namespace vktest
