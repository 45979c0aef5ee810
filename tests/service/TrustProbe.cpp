// Fetches one address through the program's transfer restrictions and exits with libcurl's result
// code. Used by TransferTest, also inside a private mount namespace, where the system's certificate
// folder has been replaced.
//   trust_probe <https address> [<PEM CA file>]    (no file: the system's store)

#include <curl/curl.h>

#include <fstream>
#include <sstream>
#include <string>

#include "service/Transfer.h"

namespace {

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    std::string certificates;
    if (argc > 2) {
        std::ostringstream text;
        text << std::ifstream(argv[2], std::ios::binary).rdbuf();
        certificates = text.str();
    }
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        return 2;
    }
    curl_easy_setopt(handle, CURLOPT_URL, argv[1]);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 20L);
    quarnel::RestrictToVerifiedHttps(handle, certificates.c_str());
    const CURLcode result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return static_cast<int>(result);
}
