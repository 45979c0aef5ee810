/*
 * Starts an Xvfb server as a child process, learns its display number through a pipe, and stops
 * and reaps it with SIGTERM when the object is destroyed. If the pipe or the spawn fails, or no
 * number arrives, name_ stays empty.
 */
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace quarnel::testing {

// Xvfb picks a free display number and writes it to the descriptor given with -displayfd once it
// accepts connections.
VirtualDisplay::VirtualDisplay() {
    int numberPipe[2];
    if (::pipe(numberPipe) != 0) {
        return;
    }
    const std::string fd = std::to_string(numberPipe[1]);
    std::vector<std::string> arguments = {"Xvfb", "-displayfd",  fd,          "-screen",
                                          "0",    "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child drops the pipe's reading end and the parent closes the writing end right after
    // spawning, so the loop below ends at once if Xvfb exits without writing.
    posix_spawn_file_actions_addclose(&actions, numberPipe[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const bool started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(numberPipe[1]);
    std::string number;
    char c = 0;
    pollfd poller{numberPipe[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file, a read error or 10 s with no data.
    while (started && ::poll(&poller, 1, 10000) > 0 && ::read(numberPipe[0], &c, 1) == 1 &&
           c != '\n') {
        number += c;
    }
    ::close(numberPipe[0]);
    // On a failed spawn pid_ is reset so the destructor sends no signal.
    if (!started) {
        pid_ = -1;
    } else if (!number.empty()) {
        name_ = ":" + number;
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

}  // namespace quarnel::testing
