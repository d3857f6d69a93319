// Watches a program's window from outside, as a player's eye would: how long from the fork
// until the window first shows something other than one flat colour, and what the process
// (and the X server) spend while the window sits untouched. Built and run by
// scripts/idle-performance.sh; any program with a top-level X window can be measured.
//
//   window-probe first-pixels [--server-pid PID] -- COMMAND [ARGS...]
//       prints "first-pixels MS WIDTHxHEIGHT"
//   window-probe idle --settle S --seconds T [--server-pid PID] -- COMMAND [ARGS...]
//       prints "idle APP% SERVER% WIDTHxHEIGHT RSS-MB" (percent of one core, user and system
//       time, over T seconds that begin S seconds after the first pixels; the resident memory
//       at the end)
//
// The window is the first top-level window mapped after the fork (there is no window
// manager on the test server, so top-level windows are the root's children).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// User plus system time of a process and all its threads, in clock ticks; -1 when gone.
long long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) {
        return -1;
    }
    // The command name may hold spaces; fields are counted after its closing bracket.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int index = 3; rest >> field; ++index) {
        if (index == 14) {
            utime = std::atoll(field.c_str());
        } else if (index == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

std::set<Window> topLevels(Display* display) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::set<Window> found;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        found.insert(children, children + count);
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

// The resident set of a process in megabytes; 0 when it cannot be read.
double residentMegabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0.0;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;  // a window may vanish between listing and reading it
}

// Whether the window is mapped and shows more than one colour; its size when it is.
bool showsPixels(Display* display, Window window, int& width, int& height) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable || attributes.width < 2 || attributes.height < 2) {
        return false;
    }
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    const unsigned long first = XGetPixel(image, 0, 0);
    bool varied = false;
    for (int y = 0; y < image->height && !varied; y += 2) {
        for (int x = 0; x < image->width; x += 2) {
            if (XGetPixel(image, x, y) != first) {
                varied = true;
                break;
            }
        }
    }
    XDestroyImage(image);
    width = attributes.width;
    height = attributes.height;
    return varied;
}

void stop(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            return;
        }
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

int usage() {
    std::fprintf(stderr,
                 "usage: window-probe first-pixels|idle [--settle S] [--seconds T] "
                 "[--server-pid PID] -- COMMAND [ARGS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        return usage();
    }
    const std::string mode = argv[1];
    double settle = 3.0;
    double seconds = 10.0;
    pid_t server = 0;
    int at = 2;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
        if (at + 1 >= argc) {
            return usage();
        }
        if (std::strcmp(argv[at], "--settle") == 0) {
            settle = std::atof(argv[++at]);
        } else if (std::strcmp(argv[at], "--seconds") == 0) {
            seconds = std::atof(argv[++at]);
        } else if (std::strcmp(argv[at], "--server-pid") == 0) {
            server = static_cast<pid_t>(std::atoi(argv[++at]));
        } else {
            return usage();
        }
    }
    if ((mode != "first-pixels" && mode != "idle") || at + 1 >= argc) {
        return usage();
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window-probe: no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const std::set<Window> before = topLevels(display);

    const double forked = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[at + 1], argv + at + 1);
        std::perror("window-probe: exec");
        _exit(127);
    }
    int width = 0;
    int height = 0;
    double shown = -1.0;
    while (shown < 0.0) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "window-probe: %s ended before drawing\n", argv[at + 1]);
            return 1;
        }
        for (const Window window : topLevels(display)) {
            if (before.count(window) == 0 && showsPixels(display, window, width, height)) {
                shown = nowMs() - forked;
                break;
            }
        }
        if (nowMs() - forked > 60000.0) {
            std::fprintf(stderr, "window-probe: no pixels within a minute\n");
            stop(child);
            return 1;
        }
        if (shown < 0.0) {
            usleep(500);
        }
    }
    if (mode == "first-pixels") {
        std::printf("first-pixels %.1f %dx%d\n", shown, width, height);
        stop(child);
        return 0;
    }
    usleep(static_cast<useconds_t>(settle * 1e6));
    const long long appBefore = cpuTicks(child);
    const long long serverBefore = server > 0 ? cpuTicks(server) : 0;
    const double start = nowMs();
    usleep(static_cast<useconds_t>(seconds * 1e6));
    const long long appAfter = cpuTicks(child);
    const long long serverAfter = server > 0 ? cpuTicks(server) : 0;
    const double elapsed = (nowMs() - start) / 1000.0;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("idle %.2f %.2f %dx%d %.1f\n", 100.0 * (appAfter - appBefore) / tick / elapsed,
                100.0 * (serverAfter - serverBefore) / tick / elapsed, width, height,
                residentMegabytes(child));
    stop(child);
    return 0;
}
