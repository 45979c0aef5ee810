/*
 * Runs the openssl program as a child process inside a scratch folder that mkdtemp makes under
 * TMPDIR (or /tmp) and that the destructor removes. Key pairs come from two routes into BlobsOf.
 * MakeKeyPair generates a PEM file. LoadKeyPair turns a Base64 blob file into PEM. BlobsOf then
 * converts the PEM into private and public MSBLOB files and Base64-encodes them. Problems are
 * reported as gtest failures, not exceptions, so callers keep going with whatever bytes were read.
 */
#include "crypto/OpenSslTool.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "text/Base64.h"

// The child gets the test process's environment through this.
extern char** environ;

namespace quarnel::testing {

OpenSslTool::OpenSslTool() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp overwrites the XXXXXX in place, so the writable string buffer is passed to it
    // directly.
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/quarnel-crypto-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        // On failure folder_ is still set to the unchanged pattern, and the test goes on with a
        // recorded failure.
        ADD_FAILURE() << "cannot make a scratch folder";
    }
    folder_ = pattern;
}

OpenSslTool::~OpenSslTool() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing, and removal errors are dropped.
    std::filesystem::remove_all(folder_, ignored);
}

std::string OpenSslTool::Path(const std::string& name) const {
    return (folder_ / name).string();
}

bool OpenSslTool::Run(const std::vector<std::string>& arguments) const {
    std::vector<char*> argv;
    std::string program = QUARNEL_OPENSSL_EXECUTABLE;
    // posix_spawn does no PATH search, so the program must be the path given by
    // QUARNEL_OPENSSL_EXECUTABLE.
    argv.push_back(program.data());
    // argv needs non-const char*, so the arguments are copied into strings that live until after
    // the spawn.
    std::vector<std::string> copies(arguments);
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    // exec-style argument lists must end with a null pointer.
    argv.push_back(nullptr);

    const std::string errors = Path("openssl-errors.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr goes to one file in the scratch folder, truncated on each run, so a
    // failure shows only the latest run's messages.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Failing to start or wait is a test failure, whereas a non-zero exit below is only printed
    // and returns false, leaving the caller's EXPECT to report it.
    if (spawned != 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "cannot run " << program;
        return false;
    }
    // Ending by a signal counts as failure, the same as a non-zero exit code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::vector<uint8_t> message = ReadFile(errors);
        std::cerr << "openssl " << arguments.front()
                  << " failed: " << std::string(message.begin(), message.end()) << "\n";
        return false;
    }
    return true;
}

std::vector<uint8_t> OpenSslTool::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void OpenSslTool::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

namespace {

// File names come from name, so pairs made on one tool do not overwrite each other's blobs.
TestKeyPair BlobsOf(const OpenSslTool& tool, const std::string& pemPath, const std::string& name) {
    TestKeyPair pair{pemPath, {}, {}};
    const std::string privateBlob = tool.Path(name + ".private.blob");
    const std::string publicBlob = tool.Path(name + ".public.blob");
    EXPECT_TRUE(tool.Run({"rsa", "-in", pemPath, "-outform", "MSBLOB", "-out", privateBlob}));
    EXPECT_TRUE(
        tool.Run({"rsa", "-in", pemPath, "-pubout", "-outform", "MSBLOB", "-out", publicBlob}));
    const std::vector<uint8_t> privateBytes = OpenSslTool::ReadFile(privateBlob);
    const std::vector<uint8_t> publicBytes = OpenSslTool::ReadFile(publicBlob);
    pair.privateBlobText = Base64Encode(privateBytes.data(), privateBytes.size());
    pair.publicBlobText = Base64Encode(publicBytes.data(), publicBytes.size());
    return pair;
}

}  // namespace

TestKeyPair MakeKeyPair(const OpenSslTool& tool, int bits, const std::string& name) {
    const std::string pem = tool.Path(name + ".pem");
    EXPECT_TRUE(tool.Run({"genpkey", "-algorithm", "RSA", "-pkeyopt",
                          "rsa_keygen_bits:" + std::to_string(bits), "-out", pem}));
    return BlobsOf(tool, pem, name);
}

TestKeyPair LoadKeyPair(const OpenSslTool& tool, const std::string& path, const std::string& name) {
    const std::vector<uint8_t> text = OpenSslTool::ReadFile(path);
    const std::string blob = tool.Path(name + ".given.blob");
    // Each byte of the file is widened to one UTF-16 unit for the decoder. The returned blob texts
    // are openssl's re-encoding of this key, not the file's text.
    OpenSslTool::WriteFile(blob, Base64Bytes(WideString(text.begin(), text.end())));
    const std::string pem = tool.Path(name + ".pem");
    EXPECT_TRUE(tool.Run({"rsa", "-inform", "MSBLOB", "-in", blob, "-out", pem}));
    return BlobsOf(tool, pem, name);
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Two lowercase digits per byte, high nibble first: {0x0A, 0xFF} gives "0aff", the form openssl
// enc takes for -K and -iv.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0F]);
    }
    return hex;
}

std::vector<uint8_t> Base64Bytes(const WideString& text) {
    std::vector<uint8_t> bytes;
    // A decode failure is recorded, and the bytes produced so far are returned.
    EXPECT_TRUE(Base64Decode(text.c_str(), bytes));
    return bytes;
}

}  // namespace quarnel::testing
