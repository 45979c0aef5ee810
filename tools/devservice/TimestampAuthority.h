#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <string>

namespace quarnel::devservice {

// A development RFC 3161 time-stamping authority: answers a DER time-stamp query with a DER reply
// signed by the TSA certificate and key it was loaded with (SHA-256, ESS signing certificate v2,
// the certificate included when the query asks for it, a random serial number, policy
// 1.3.6.1.4.1.0.1 "development only"). SHA-256, SHA-384 and SHA-512 imprints are granted; other
// queries get a rejection reply. Answer may be called from any thread.
class TimestampAuthority {
  public:
    // nullptr with `error` set when the certificate or key cannot be read or do not match.
    static std::unique_ptr<TimestampAuthority> Load(const std::string& certificatePath,
                                                    const std::string& keyPath, std::string& error);
    ~TimestampAuthority();
    TimestampAuthority(const TimestampAuthority&) = delete;
    TimestampAuthority& operator=(const TimestampAuthority&) = delete;

    // Every later token carries `time` instead of the clock's time (0: the clock again). For tests
    // that need a token from the past.
    void SetFixedTime(time_t time);
    // The reply to `query`; empty only when no reply at all could be made.
    std::string Answer(const std::string& query);

  private:
    TimestampAuthority(X509* certificate, EVP_PKEY* key);

    X509* certificate_;
    EVP_PKEY* key_;
    std::mutex mutex_;  // one reply at a time; guards fixedTime_
    time_t fixedTime_ = 0;
};

}  // namespace quarnel::devservice
