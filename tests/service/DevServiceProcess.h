#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "service/WorkerMessages.h"

namespace quarnel::testing {

// The development service run as a child process on a free loopback port, with its own folder
// for the catalog, the installer files and the received reports. It ends with the object (and by
// itself after ten minutes, should a test process die first).
class DevServiceProcess {
  public:
    // `catalog` may use "{base}"; `installers` are (file name, content) pairs. With `untrusted`,
    // the service shows a certificate from a CA that the build does not trust. `port` 0 takes a
    // free one.
    DevServiceProcess(const std::string& catalog,
                      const std::vector<std::pair<std::string, std::string>>& installers,
                      bool untrusted = false, int port = 0);
    ~DevServiceProcess();
    DevServiceProcess(const DevServiceProcess&) = delete;
    DevServiceProcess& operator=(const DevServiceProcess&) = delete;

    bool IsRunning() const { return !base_.empty(); }
    // "https://127.0.0.1:<port>"
    const std::string& Base() const { return base_; }
    std::u16string Base16() const;
    const std::filesystem::path& Folder() const { return folder_; }
    // What the service wrote to its standard error: one line per request.
    std::filesystem::path Reports() const { return folder_ / "reports"; }
    std::filesystem::path Log() const { return folder_ / "service.log"; }

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::string base_;
};

// A folder of its own below the system's temporary folder, removed with the object.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The messages workers posted, in order; a stand-in for the dialog's event queue.
class MessageQueue : public MessageSink {
  public:
    struct Message {
        WorkerMessage id;
        intptr_t wParam;
        intptr_t lParam;
    };

    void PostMessage(WorkerMessage id, intptr_t wParam, intptr_t lParam) override;
    // The first message `id` not yet taken, waiting up to `seconds`; false if none came.
    bool Take(WorkerMessage id, Message& message, int seconds = 60);
    std::vector<Message> All();

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Message> messages_;
};

// A loopback port on which nothing listens.
int UnusedPort();
std::string ReadFile(const std::filesystem::path& path);

}  // namespace quarnel::testing
