/*
 * Test support for spawning the development service. The DevServiceProcess constructor writes a
 * catalog and installer files into a fresh temporary folder, starts the service with its stdout on
 * a pipe and its stderr in Log(), and takes the base address from the first output line. The
 * destructor stops the process with SIGTERM, then SIGKILL after about five seconds, and removes
 * the folder. Also here: a self-removing temporary folder, a locked message queue that waits for a
 * given message id, a free-port finder and a whole-file reader.
 */
#include "DevServiceProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace quarnel::testing {
namespace {

// Reads the child's first line (up to 10 s); empty when it ends or says nothing.
std::string ReadFirstLine(int fd) {
    std::string line;
    char c = 0;
    pollfd poller{fd, POLLIN, 0};
    // The ten-second limit applies to each byte's wait, not to the line as a whole. The loop ends
    // on timeout, end of file, a read error or a newline, and the newline is not kept.
    while (poll(&poller, 1, 10000) > 0 && read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    // The process id plus a random number keep folders of concurrent tests apart.
    path_ = std::filesystem::temp_directory_path() /
            ("quarnel-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

DevServiceProcess::DevServiceProcess(
    const std::string& catalog, const std::vector<std::pair<std::string, std::string>>& installers,
    bool untrusted, int port) {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("quarnel-devservice-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(folder_ / "installers");
    std::filesystem::create_directories(folder_ / "reports");
    WriteFile(folder_ / "catalog.txt", catalog);
    for (const auto& [name, content] : installers) {
        WriteFile(folder_ / "installers" / name, content);
    }
    const std::string certificates = QUARNEL_DEV_CERTIFICATE_DIR;
    // `untrusted` swaps in the other server certificate pair.
    const std::string server = certificates + (untrusted ? "/untrusted-server" : "/server");
    std::vector<std::string> arguments = {QUARNEL_DEVSERVICE_EXECUTABLE,
                                          "--catalog",
                                          (folder_ / "catalog.txt").string(),
                                          "--installers",
                                          (folder_ / "installers").string(),
                                          "--reports",
                                          Reports().string(),
                                          "--private-key",
                                          QUARNEL_SESSION_KEY_PAIR_FILE,
                                          "--certificate",
                                          server + ".pem",
                                          "--certificate-key",
                                          server + ".key",
                                          "--lifetime",
                                          "600",
                                          "--port",
                                          std::to_string(port)};
    // argv points into the strings in `arguments`, which must stay alive until posix_spawn
    // returns; execution needs the final null pointer.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0) {
        // Returns before spawning, so no process starts and no base address is read.
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and stderr is opened on the log file.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, Log().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const bool spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that reads see end of file once the child closes stdout;
    // an open copy here would make ReadFirstLine wait out its timeout.
    close(output[1]);
    const std::string line = spawned ? ReadFirstLine(output[0]) : std::string();
    close(output[0]);
    const std::string prefix = "listening on ";
    // base_ is set only when the service announced its address; any other first line leaves it
    // unchanged.
    if (line.rfind(prefix, 0) == 0) {
        base_ = line.substr(prefix.size());
    }
}

DevServiceProcess::~DevServiceProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Up to 500 checks, 10 ms apart, give the service about five seconds to exit after
        // SIGTERM.
        for (int tries = 0; tries < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (waitpid(pid_, &status, WNOHANG) == 0) {  // still there after 5 s
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::u16string DevServiceProcess::Base16() const {
    // Each byte is widened on its own, which gives the right text only for ASCII addresses.
    return std::u16string(base_.begin(), base_.end());
}

void MessageQueue::PostMessage(WorkerMessage id, intptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back({id, wParam, lParam});
    }
    // Waiters are woken after the lock is released.
    posted_.notify_all();
}

// Takes the oldest message with `id`, leaving messages with other ids queued in order. Returns
// false when none arrives within `seconds`.
bool MessageQueue::Take(WorkerMessage id, Message& message, int seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto find = [&] {
        return std::find_if(messages_.begin(), messages_.end(),
                            [id](const Message& m) { return m.id == id; });
    };
    // The predicate is checked again after every wakeup, so a message with a different id does not
    // end the wait early.
    if (!posted_.wait_for(lock, std::chrono::seconds(seconds),
                          [&] { return find() != messages_.end(); })) {
        return false;
    }
    const auto found = find();
    message = *found;
    messages_.erase(found);
    return true;
}

std::vector<MessageQueue::Message> MessageQueue::All() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy so callers can read it without holding the lock.
    return {messages_.begin(), messages_.end()};
}

// Binding loopback port 0 lets the kernel pick a free port, which getsockname reads back before
// the socket is closed. The result is 0 when binding or reading the port fails.
int UnusedPort() {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        address.sin_port = 0;
    }
    close(sock);
    return ntohs(address.sin_port);
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace quarnel::testing
