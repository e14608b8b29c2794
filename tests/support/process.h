#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

// An environment entry that lets a sanitized program start when a library
// is preloaded ahead of the sanitizer's runtime, or run on a display.
const char* const SANITIZER_OPTIONS = "ASAN_OPTIONS=verify_asan_link_order=0";

// How a finished process ended.
struct Outcome {
    int exitCode = -1;  // -1 when it was ended by a signal
    int signal = 0;
    std::string output;  // everything it wrote to standard output
};

// Runs argv to its end in directory cwd with extra environment entries
// ("NAME=value"), standard input from /dev/null.
Outcome run(const std::vector<std::string>& argv, const std::string& cwd,
            const std::vector<std::string>& environment = {});

// argv run through a shell that joins its standard error to its standard
// output, so that run() sees what the program says on either.
std::vector<std::string> withErrors(std::vector<std::string> argv);

// A process that runs while the object lives and is killed when it goes
// away; it is also killed should the test process die first.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& environment,
          const std::string& outputPath);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return id; }
    bool running();
    // Waits for the process to end and gives its wait status.
    int wait();
    // Kills the process (if still running) and reaps it.
    void stop();

private:
    void ended();

    std::string clockState;  // the clock library's pair for this process, if any
    pid_t id;
    bool reaped = false;
    int status = 0;
};
