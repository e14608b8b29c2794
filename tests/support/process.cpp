/*
 * Starts programs with fork and exec and collects how they ended, either in one blocking call or
 * through an object that can be polled, waited for or killed. Both ways make the clock state
 * before the fork and remove it after reaping. A setup step that fails in the forked child shows
 * up only as exit status 127.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "clock.h"
#include "scratch.h"

namespace {

pid_t launch(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& environment,
             const std::string& clockState, const std::string& outputPath) {
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no signal would come; a changed
    // parent id reveals that.
    if (getppid() != parent) _exit(127);
    removeClockState(getpid());
    int in = open("/dev/null", O_RDONLY);
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    // putenv keeps the pointer instead of copying, so these strings must stay alive until execvp.
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    if (!clockState.empty()) putenv(const_cast<char*>(clockState.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Reaps pid once it has ended (at once when it has not, with block false),
// removing first what the clock library kept for it. True once reaped.
bool reap(pid_t pid, int* status, bool block = true) {
    // WNOWAIT leaves the ended process a zombie, so its pid cannot be reused before its clock
    // state is removed; si_pid stays 0 when WNOHANG finds it still running.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0 ||
        info.si_pid != pid)
        return false;
    removeClockState(pid);
    return waitpid(pid, status, 0) == pid;
}

}  // namespace

Outcome run(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& environment) {
    char outputPath[] = "/tmp/fernwickvale-output-XXXXXX";
    int fd = mkstemp(outputPath);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    const std::string clockState = makeClockState(environment);
    pid_t pid = launch(argv, cwd, environment, clockState, outputPath);
    int status = 0;
    reap(pid, &status);
    removeClockState(clockState);
    Outcome outcome;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.output = readFile(outputPath);
    unlink(outputPath);
    return outcome;
}

std::vector<std::string> withErrors(std::vector<std::string> argv) {
    // sh takes the word after the script as $0 and the rest as $@, so {"ls", "x"} becomes exec ls
    // x, under the same pid.
    argv.insert(argv.begin(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"});
    return argv;
}

// clockState is declared before id in the class, so it is already built when launch reads it.
Child::Child(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& environment,
             const std::string& outputPath)
    : clockState(makeClockState(environment)), id(launch(argv, cwd, environment, clockState, outputPath)) {}

Child::~Child() { stop(); }

bool Child::running() {
    if (reaped) return false;
    if (reap(id, &status, false)) ended();
    return !reaped;
}

int Child::wait() {
    if (!reaped) {
        reap(id, &status);
        ended();
    }
    return status;
}

void Child::stop() {
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    if (reaped) return;
    kill(id, SIGKILL);
    reap(id, nullptr);
    ended();
}

void Child::ended() {
    reaped = true;
    removeClockState(clockState);
}
