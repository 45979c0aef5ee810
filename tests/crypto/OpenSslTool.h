#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "text/WideString.h"

namespace quarnel::testing {

// The openssl command-line tool as an implementation independent of ours, run in a scratch folder
// that is removed with the object. Keys and payloads are made at test time.
class OpenSslTool {
  public:
    OpenSslTool();
    ~OpenSslTool();
    OpenSslTool(const OpenSslTool&) = delete;
    OpenSslTool& operator=(const OpenSslTool&) = delete;

    // A path in the scratch folder.
    std::string Path(const std::string& name) const;
    // Runs openssl with `arguments` (no shell); true when it exits with 0. Its error output is
    // shown when it fails.
    bool Run(const std::vector<std::string>& arguments) const;

    static std::vector<uint8_t> ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

  private:
    std::filesystem::path folder_;
};

// An RSA key pair made by openssl: its PEM file and the Base64 texts of its blobs.
struct TestKeyPair {
    std::string pemPath;
    WideString privateBlobText;
    WideString publicBlobText;
};

// Makes a key pair of `bits` bits named `name` in the tool's folder.
TestKeyPair MakeKeyPair(const OpenSslTool& tool, int bits, const std::string& name);
// The key pair whose private-key blob text is in the file at `path` (the build's key pair).
TestKeyPair LoadKeyPair(const OpenSslTool& tool, const std::string& path, const std::string& name);

std::vector<uint8_t> Bytes(const std::string& text);
std::string Hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Base64Bytes(const WideString& text);

}  // namespace quarnel::testing
