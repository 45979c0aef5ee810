#include "platform/ElevatedLaunch.h"

#include <errno.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace quarnel {
namespace {

// pkexec's own exit statuses when it never started the program.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;

constexpr const char* kDisplayVariables[] = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"};

std::string DescriptorPath(const std::string& process, int fd) {
    return "/proc/" + process + "/fd/" + std::to_string(fd);
}

std::vector<std::string> DirectCommand(int fd, const std::string& argument) {
    return {DescriptorPath("self", fd), argument};
}

std::vector<std::string> PkexecCommand(int fd, const std::string& argument) {
    std::vector<std::string> command{"pkexec", "env"};
    for (const char* name : kDisplayVariables) {
        if (const char* value = ::getenv(name)) {
            command.push_back(std::string(name) + "=" + value);
        }
    }
    command.push_back(DescriptorPath(std::to_string(::getpid()), fd));
    command.push_back(argument);
    return command;
}

// Starts `command` (its first word looked up on PATH) and returns the child's id, or -1. In the
// Direct route the child alone inherits `inheritedFd`: a dup2 onto itself clears close-on-exec in
// the child only, so no other child started meanwhile by another thread gets it.
pid_t Spawn(const std::vector<std::string>& command, int inheritedFd) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        return -1;
    }
    pid_t child = -1;
    const bool prepared = inheritedFd < 0 || ::posix_spawn_file_actions_adddup2(
                                                 &actions, inheritedFd, inheritedFd) == 0;
    if (prepared && ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        child = -1;
    }
    ::posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The child's wait status, or -1 when it cannot be had.
int WaitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

uint32_t CodeOf(int status, ElevationRoute route) {
    if (status < 0 || !WIFEXITED(status)) {
        return kLaunchFailed;
    }
    const int code = WEXITSTATUS(status);
    if (route == ElevationRoute::Pkexec && code == kPkexecDismissed) {
        return kElevationRefused;
    }
    if (route == ElevationRoute::Pkexec && code == kPkexecNotAuthorised) {
        return kLaunchFailed;
    }
    return static_cast<uint32_t>(code);
}

}  // namespace

ElevationRoute ResolveElevationRoute(ElevationRoute route) {
    if (route != ElevationRoute::Automatic) {
        return route;
    }
    return ::geteuid() == 0 ? ElevationRoute::Direct : ElevationRoute::Pkexec;
}

uint32_t RunElevated(int programFd, const std::string& argument, ElevationRoute route) {
    route = ResolveElevationRoute(route);
    if (programFd < 0) {
        return kLaunchFailed;
    }
    const bool direct = route == ElevationRoute::Direct;
    const pid_t child = direct ? Spawn(DirectCommand(programFd, argument), programFd)
                               : Spawn(PkexecCommand(programFd, argument), -1);
    if (child < 0) {
        return kLaunchFailed;
    }
    return CodeOf(WaitFor(child), route);
}

}  // namespace quarnel
