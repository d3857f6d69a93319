#pragma once

// Runs one of the shipped programs as a player would, in a folder and an environment of
// the test's choosing, and collects its exit status and what it printed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct ChildResult {
    bool exited = false;  // else killed by a signal, or by the deadline
    int status = -1;      // the exit status when exited
    bool timedOut = false;
    std::string out;
    std::string err;

    // Standard error's lines other than the program's [info] and [warning] notes: the
    // refusals and errors a player is meant to read.
    std::vector<std::string> complaints() const {
        // Prefixes count only at the very start of a line, so an indented "[info]" line is kept as
        // a complaint.
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && !line.starts_with("[info]") && !line.starts_with("[warning]")) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

// How long a test waits on a real process before it calls it hung. Only a hang reaches it:
// a loaded machine running the sanitizer build takes seconds where a quiet one takes
// milliseconds, and that must never fail a test. How fast things are is for benchmarks.
inline constexpr std::chrono::minutes kHangBound{10};

struct ChildSetup {
    std::string folder;                                             // empty: the test's own
    std::map<std::string, std::optional<std::string>> environment;  // nullopt unsets
    std::chrono::seconds deadline = kHangBound;
};

// Starts program with its standard output and error on the given pipes' write ends (the
// read ends are closed in the child); -1 when it cannot fork.
inline pid_t spawnChild(const std::string& program, const std::vector<std::string>& args,
                        const ChildSetup& setup, const int outPipe[2], const int errPipe[2]) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::error_code noFolder;
    const std::string temporary = setup.folder.empty()
                                      ? std::string()
                                      : std::filesystem::absolute(setup.folder, noFolder).string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
            ::close(fd);
        }
        if (!setup.folder.empty() && ::chdir(setup.folder.c_str()) != 0) {
            _exit(126);
        }
        // What the child makes in the temporary folder goes with the test's folder, also
        // when the child is killed before it can tidy up.
        if (!temporary.empty() && setup.environment.count("TMPDIR") == 0) {
            ::setenv("TMPDIR", temporary.c_str(), 1);
        }
        for (const auto& [name, value] : setup.environment) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

// The exit status of a child that has ended, or is ended now.
inline void reapChild(pid_t child, ChildResult& result) {
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    }
}

inline ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                            const ChildSetup& setup = {}) {
    ChildResult result;
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        return result;
    }
    const pid_t child = spawnChild(program, args, setup, outPipe, errPipe);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (child < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + setup.deadline;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(child, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
    reapChild(child, result);
    return result;
}

// A program left running while the test does something else, its standard error read as
// it comes (its standard output goes nowhere). Killed and reaped at the end if still there.
class RunningChild {
public:
    RunningChild(const std::string& program, const std::vector<std::string>& args,
                 const ChildSetup& setup = {}) {
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere < 0 || ::pipe(errPipe_) != 0) {
            return;
        }
        const int output[2] = {nowhere, nowhere};
        child_ = spawnChild(program, args, setup, output, errPipe_);
        ::close(nowhere);
        ::close(errPipe_[1]);
    }
    ~RunningChild() {
        if (child_ > 0 && !reaped_) {
            ::kill(child_, SIGKILL);
            finish();
        }
        if (errPipe_[0] >= 0) {
            ::close(errPipe_[0]);
        }
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    // Reads standard error until `text` shows up (true), or until it closes or the child
    // hangs (see kHangBound).
    bool waitFor(const std::string& text) { return readUntil(text) && !text.empty(); }
    bool signal(int number) const { return child_ > 0 && ::kill(child_, number) == 0; }
    // Reads to the end of its output, then its status; a child that hangs is killed.
    ChildResult finish() {
        if (!reaped_ && child_ > 0) {
            if (!readUntil("")) {
                result_.timedOut = true;
                ::kill(child_, SIGKILL);
            }
            reapChild(child_, result_);
            reaped_ = true;
        }
        return result_;
    }
    const std::string& err() const { return result_.err; }

private:
    bool readUntil(const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + kHangBound;
        while (errPipe_[0] >= 0 &&
               (wanted.empty() || result_.err.find(wanted) == std::string::npos)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd ready{errPipe_[0], POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(errPipe_[0], buffer, sizeof buffer);
            if (got <= 0) {
                ::close(errPipe_[0]);
                errPipe_[0] = -1;
                return wanted.empty();
            }
            result_.err.append(buffer, static_cast<std::size_t>(got));
        }
        return wanted.empty() || result_.err.find(wanted) != std::string::npos;
    }

    pid_t child_ = -1;
    int errPipe_[2] = {-1, -1};
    bool reaped_ = false;
    ChildResult result_;
};

// What a run ended with and what it wrote, for the message of a failed expectation.
inline std::string describe(const ChildResult& run) {
    return "status " + std::to_string(run.status) + (run.timedOut ? " (hung, killed)" : "") +
           "\nstdout:\n" + run.out + "\nstderr:\n" + run.err;
}

}  // namespace testsupport
