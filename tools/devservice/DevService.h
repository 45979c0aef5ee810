#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "Catalog.h"
#include "ServiceCipher.h"
#include "TimestampAuthority.h"

namespace quarnel::devservice {

struct ServiceOptions {
    std::string certificate;             // PEM server certificate for localhost and 127.0.0.1
    std::string certificateKey;          // its PEM private key
    std::string installerFolder;         // where the catalog's installer files are
    std::string reportFolder;            // where received reports are written
    std::string hostName = "127.0.0.1";  // the host in "{base}"; the service listens on 127.0.0.1
    int port = 0;                        // 0: any free port
    // Answers POST /tsa when set; without it /tsa answers 404.
    std::shared_ptr<TimestampAuthority> timestampAuthority;
};

// The development stand-in of the installer-information service: HTTPS on 127.0.0.1 only. It
// answers the product information request from the catalog, serves installer files and a
// closing page, and decrypts each status report into the report folder as <session id>.xml,
// adding one line per upload to uploads.log (the session id and a fingerprint of its key). With a
// time-stamping authority, POST /tsa answers an RFC 3161 query (application/timestamp-query) with
// its reply (application/timestamp-reply).
// Faults of the catalog are injected per entry. Bind, then Run on one thread; Stop from another.
class DevService {
  public:
    DevService(Catalog catalog, std::unique_ptr<ServiceCipher> cipher, ServiceOptions options);

    // Binds to 127.0.0.1; false with `error` set when the certificate or the port does not work.
    bool Bind(std::string& error);
    int Port() const { return port_; }
    std::string BaseAddress() const;
    // Serves until Stop; answers held by "never" or "delay" faults end at once on Stop.
    void Run();
    // True once Run accepts connections; Stop before that would not reach it.
    bool IsRunning() const { return server_.is_running(); }
    void Stop();

  private:
    void HandleInformation(const httplib::Request& request, httplib::Response& response);
    void HandleInstaller(const httplib::Request& request, httplib::Response& response);
    void HandleReport(const httplib::Request& request, httplib::Response& response);
    void HandleTimestamp(const httplib::Request& request, httplib::Response& response);
    // Serves `body` (or the file at `filePath` when that is set) with `fault` applied.
    void Serve(const std::string& body, const std::string& filePath, const Fault& fault,
               httplib::Response& response);
    // Serves `first` and `second` as two chunks with a pause of 300 ms between them.
    void ServeInTwoChunks(const std::string& first, const std::string& second,
                          httplib::Response& response);
    // Waits up to `milliseconds` or until Stop; true when the service is stopping.
    bool Wait(size_t milliseconds);
    std::string Expand(const std::string& address) const;

    Catalog catalog_;
    std::unique_ptr<ServiceCipher> cipher_;
    ServiceOptions options_;
    httplib::SSLServer server_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;  // guards the wait and the report folder's log
    std::condition_variable wake_;
};

}  // namespace quarnel::devservice
