/*
 * Starts child processes with posix_spawn instead of a shell, gives each an explicit environment
 * and can send both of its output streams to one file. WaitForProcess polls for the child's exit
 * against a deadline. RunProcess chains the two through a temporary file so that the output can be
 * read back. EnvironmentWith builds the environment lists from this process's own environ plus
 * overrides.
 */
#include "ProcessRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace quarnel::testing {
namespace {

// The first PATH entry wins; without one the search uses "/usr/bin:/bin".
std::string PathOf(const std::vector<std::string>& environment) {
    for (const std::string& entry : environment) {
        if (entry.rfind("PATH=", 0) == 0) {
            return entry.substr(5);
        }
    }
    return "/usr/bin:/bin";
}

// posix_spawnp searches the parent's PATH; the child's may differ, so search it here.
std::string Locate(const std::string& program, const std::vector<std::string>& environment) {
    // A name containing a slash, relative or absolute, is used exactly as given.
    if (program.find('/') != std::string::npos) {
        return program;
    }
    std::stringstream folders(PathOf(environment));
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    // When nothing on the PATH is executable, the bare name goes to posix_spawn, which treats it
    // as a path relative to the working directory.
    return program;
}

}  // namespace

pid_t StartProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, const std::string& outputFile) {
    // The pointers point into argv and environment, which outlive the spawn call; each list ends
    // in nullptr as exec requires.
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    std::vector<char*> variables;
    for (const std::string& variable : environment) {
        variables.push_back(const_cast<char*>(variable.c_str()));
    }
    variables.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputFile.empty()) {
        // The child opens the file itself, truncating it with mode 0600, and dup2 points standard
        // error at the same file, so both streams interleave there.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // argv must not be empty.
    const std::string program = Locate(argv.front(), environment);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), variables.data()) !=
        0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitForProcess(pid_t pid, double seconds) {
    if (pid <= 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal gives -1, the same as a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               double seconds, std::string* output) {
    char pattern[] = "/tmp/quarnel-output-XXXXXX";
    // mkstemp only reserves a unique name. The descriptor is closed because the child reopens the
    // file by name.
    const int fd = ::mkstemp(pattern);
    if (fd >= 0) {
        ::close(fd);
    }
    // When StartProcess fails, its -1 makes WaitForProcess return -1 at once.
    const int status = WaitForProcess(StartProcess(argv, environment, pattern), seconds);
    if (output != nullptr) {
        std::ifstream file(pattern);
        std::stringstream text;
        text << file.rdbuf();
        *output = text.str();
    }
    // The temporary file is removed whether or not the output was asked for.
    std::remove(pattern);
    return status;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        // An environ entry without '=' is kept as a name with an empty value and later written as
        // "NAME=".
        variables[text.substr(0, equals)] =
            equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    for (const std::string& change : changes) {
        const size_t equals = change.find('=');
        if (equals == std::string::npos) {
            // "DISPLAY" alone removes the variable, while "DISPLAY=:5" sets it; later changes
            // override earlier ones.
            variables.erase(change);
        } else {
            variables[change.substr(0, equals)] = change.substr(equals + 1);
        }
    }
    // Because the entries come from a map, the result is sorted by name and holds each name only
    // once.
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables) {
        environment.push_back(name + "=" + value);
    }
    return environment;
}

}  // namespace quarnel::testing
