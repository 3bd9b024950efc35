// x11probe find <title> <timeout-ms>  → prints "<window-id> <width> <height>" of
//                                        the first viewable top-level window so titled
// x11probe close <window-id>          → asks the window to close (WM_DELETE_WINDOW)
// x11probe count <title>              → prints how many viewable windows have that title
// x11probe embedded <panel> <title> <timeout-ms>
//                                      → succeeds once a window so titled sits inside
//                                        the tray panel window so titled

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME through XFetchName; a window with
// neither gives an empty string. The length of 1024 counts 32-bit units, so up to 4096 bytes are
// read.
std::string titleOf(Display* d, Window w)
{
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success
        && data) {
        // Xlib allocated the buffer, so the text is copied out before XFree gives it back.
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return {};
}

// Looks only at direct children of the root window. XQueryTree lists them from the bottom of the
// stack up, so the first match is the lowest one. Titles must be exactly equal.
std::vector<Window> viewableTitled(Display* d, const std::string& title)
{
    std::vector<Window> found;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n))
        return found;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable
            && titleOf(d, children[i]) == title)
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}
// Searches depth first and stops at the first match, viewable or not. Depth 0 looks at the
// window's children and depth 6 is the last one queried, so windows up to seven levels down are
// found.
bool containsTitled(Display* d, Window w, const std::string& title, int depth)
{
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (depth > 6 || !XQueryTree(d, w, &root, &parent, &children, &n))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = titleOf(d, children[i]) == title || containsTitled(d, children[i], title, depth + 1);
    if (children)
        XFree(children);
    return found;
}
} // namespace

// Exits with 0 on success, 1 when a wait runs out, and 2 for bad usage, no display or an unknown
// command.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: x11probe find <title> <timeout-ms> | close <id> | count <title>\n");
        return 2;
    }
    // Closed on every way out: a connection left open is a leak to a
    // sanitizer build, whose report then replaces the answer and its status.
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) {
        std::fprintf(stderr, "x11probe: no display\n");
        return 2;
    }
    Display* d = display.get();
    const std::string command = argv[1];
    if (command == "find") {
        const int timeout = argc > 3 ? std::atoi(argv[3]) : 5000;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
        // Looks again every 50 ms, as the window may not be mapped yet. A timeout of 0, which is
        // also what atoi makes of text without a number, ends the loop before the first look.
        while (std::chrono::steady_clock::now() < until) {
            const auto windows = viewableTitled(d, argv[2]);
            if (!windows.empty()) {
                XWindowAttributes attrs;
                XGetWindowAttributes(d, windows.front(), &attrs);
                std::printf("%lu %d %d\n", windows.front(), attrs.width, attrs.height);
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 1;
    }
    // With only one title the command falls through to status 2. Nothing is printed on success:
    // the status is the answer.
    if (command == "embedded" && argc > 3) {
        const int timeout = argc > 4 ? std::atoi(argv[4]) : 5000;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
        while (std::chrono::steady_clock::now() < until) {
            for (Window panel : viewableTitled(d, argv[2])) {
                if (containsTitled(d, panel, argv[3], 0))
                    return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 1;
    }
    if (command == "count") {
        // Counts once without waiting, and no match is still a success that prints 0.
        std::printf("%zu\n", viewableTitled(d, argv[2]).size());
        return 0;
    }
    if (command == "close") {
        // Base 10 matches the decimal id that find prints.
        const Window w = std::strtoul(argv[2], nullptr, 10);
        XEvent event;
        std::memset(&event, 0, sizeof event);
        // A close request is a WM_PROTOCOLS client message of 32-bit items: WM_DELETE_WINDOW
        // first, then a timestamp. With an empty event mask the server delivers it to the client
        // that created the window.
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &event);
        // Pushes the request out of Xlib's buffer. Status 0 means it was sent; whether the window
        // closes is up to its program.
        XFlush(d);
        return 0;
    }
    return 2;
}
