// window_watch <title> <program> [args...]
// Starts the program and waits (on X events, not by polling) until a
// top-level window so titled is mapped; prints the milliseconds from the
// start to then, the program's peak resident memory at that moment in MiB and
// the window's width and height, then ends the program. Status 1 when no such
// window came within 30 s.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::string titleOf(Display* display, Window window)
{
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return {};
}

// The peak resident memory so far, from the kernel's own count.
double peakMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return -1;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_watch <title> <program> [args...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_watch: no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // The program's log would mix with the figures.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(127);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const std::string wanted = argv[1];
    double ms = -1;
    double peak = -1;
    XWindowAttributes mapped {};
    const int fd = ConnectionNumber(display);
    while (ms < 0) {
        const auto waited = std::chrono::steady_clock::now() - started;
        if (waited > std::chrono::seconds(30) || waitpid(child, nullptr, WNOHANG) == child)
            break;
        if (!XPending(display)) {
            pollfd ready { fd, POLLIN, 0 };
            poll(&ready, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify)
            continue;
        // The title is set before the window is mapped.
        if (titleOf(display, event.xmap.window) == wanted) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            peak = peakMiB(child);
            XGetWindowAttributes(display, event.xmap.window, &mapped);
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (ms < 0) {
        std::fprintf(stderr, "window_watch: no window \"%s\" from %s\n", wanted.c_str(), argv[2]);
        return 1;
    }
    std::printf("%.1f %.1f %d %d\n", ms, peak, mapped.width, mapped.height);
    return 0;
}
