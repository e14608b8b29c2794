// Times two programs against each other, run after run in alternation, so
// that a drifting machine weighs on both alike. Reports the median time of
// each, the median of the paired ratios and each program's peak memory.
//
//   compare RUNS exit    NAME_A DIR_A PROGRAM_A NAME_B DIR_B PROGRAM_B
//   compare RUNS picture NAME_A DIR_A PROGRAM_A NAME_B DIR_B PROGRAM_B
//
// "exit" measures from start to exit (status 0 required). "picture" measures
// from start until the window titled "Fernwickvale" on $DISPLAY shows the
// bedrock colour 2A2A2E in its bottom-left cell, then kills the program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    std::string name, directory, path;
    std::vector<double> milliseconds;
    std::vector<long> peakKib;
};

struct Run {
    double milliseconds;
    long peakKib;
};

pid_t start(const Program& program) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(program.directory.c_str()) != 0) _exit(127);
        if (!freopen("/dev/null", "w", stdout)) _exit(127);
        execl(program.path.c_str(), program.path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

Window findWindow(Display* display, Window parent) {
    Window root, parentOut, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            if (std::strcmp(name, "Fernwickvale") == 0) found = children[i];
            XFree(name);
        }
        if (found == 0) found = findWindow(display, children[i]);
    }
    if (children) XFree(children);
    return found;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool showsBedrock(Display* display, Window window) {
    XImage* image = XGetImage(display, window, 5, 745, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xFFFFFF) == 0x2A2A2E;
}

Run measure(const Program& program, bool picture, Display* display) {
    Clock::time_point begin = Clock::now();
    pid_t pid = start(program);
    double elapsed = -1;
    if (picture) {
        for (int attempt = 0; attempt < 200000; ++attempt) {
            Window window = findWindow(display, DefaultRootWindow(display));
            if (window != 0 && showsBedrock(display, window)) {
                elapsed = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
                break;
            }
            usleep(200);
        }
        kill(pid, SIGKILL);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    if (!picture) {
        elapsed = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) elapsed = -1;
    }
    if (elapsed < 0) {
        fprintf(stderr, "%s did not %s\n", program.name.c_str(), picture ? "show its picture" : "exit with 0");
        exit(1);
    }
    if (picture) {
        // Let the server forget the window before the next start.
        while (findWindow(display, DefaultRootWindow(display)) != 0) usleep(1000);
    }
    return {elapsed, usage.ru_maxrss};
}

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        fprintf(stderr, "usage: %s RUNS exit|picture NAME_A DIR_A PROGRAM_A NAME_B DIR_B PROGRAM_B\n", argv[0]);
        return 2;
    }
    int runs = atoi(argv[1]);
    bool picture = std::string(argv[2]) == "picture";
    Program a{argv[3], argv[4], argv[5], {}, {}};
    Program b{argv[6], argv[7], argv[8], {}, {}};
    Display* display = nullptr;
    if (picture) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            fprintf(stderr, "cannot open the display\n");
            return 1;
        }
        XSetErrorHandler(ignoreErrors);
    }
    std::vector<double> ratios;
    for (int warm = 0; warm < 3; ++warm) {
        measure(a, picture, display);
        measure(b, picture, display);
    }
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, too.
        Run first = measure(i % 2 ? b : a, picture, display);
        Run second = measure(i % 2 ? a : b, picture, display);
        Run ra = i % 2 ? second : first, rb = i % 2 ? first : second;
        a.milliseconds.push_back(ra.milliseconds);
        b.milliseconds.push_back(rb.milliseconds);
        a.peakKib.push_back(ra.peakKib);
        b.peakKib.push_back(rb.peakKib);
        ratios.push_back(ra.milliseconds / rb.milliseconds);
    }
    double memoryRatio = static_cast<double>(median(a.peakKib)) / static_cast<double>(median(b.peakKib));
    printf("| %s | %.3f ms | %ld KiB | %s | %.3f ms | %ld KiB | %.2f | %.2f |\n", a.name.c_str(),
           median(a.milliseconds), median(a.peakKib), b.name.c_str(), median(b.milliseconds), median(b.peakKib),
           median(ratios), memoryRatio);
    return 0;
}
