#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace quarnel::testing {

// Programs the signature tests run: the signer tool, openssl and the development service, started
// without a shell, standard output captured. Header-only test support.

struct ChildResult {
    int exitCode = -1;  // -1 when it did not start or ended by a signal
    std::string output;
    long peakKibibytes = 0;  // the child's own peak resident set (ru_maxrss)
};

// Starts `arguments` with standard output on a pipe; `fd` gets the pipe's reading end.
inline pid_t StartChild(const std::vector<std::string>& arguments, int& fd) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    fd = pipeFds[0];
    return pid;
}

// Runs `arguments` to its end.
inline ChildResult RunChild(const std::vector<std::string>& arguments) {
    ChildResult result;
    int fd = -1;
    const pid_t pid = StartChild(arguments, fd);
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof(buffer))) > 0;) {
        result.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    int status = 0;
    struct rusage usage {};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        result.peakKibibytes = usage.ru_maxrss;
    }
    return result;
}

// A long-running child (a service) that is ended with SIGTERM when the object goes.
class BackgroundChild {
  public:
    explicit BackgroundChild(const std::vector<std::string>& arguments)
        : pid_(StartChild(arguments, fd_)) {}
    ~BackgroundChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(fd_);
    }
    BackgroundChild(const BackgroundChild&) = delete;
    BackgroundChild& operator=(const BackgroundChild&) = delete;

    // The child's next line of output, waiting up to 20 s; empty when none came.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        pollfd poller{fd_, POLLIN, 0};
        while (::poll(&poller, 1, 20000) > 0 && ::read(fd_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

  private:
    int fd_ = -1;
    pid_t pid_;
};

}  // namespace quarnel::testing
