/*
 * Tests the development service's catalog. A two-entry catalog parses with its faults, answer
 * kinds and defaults, and is looked up by product, edition, language and platform. Malformed
 * catalogs fail with errors that start with "catalog " and name the line and the fault. A running
 * service answers 404 for installer paths whose entry number or file name is not in the catalog.
 */
#include "Catalog.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "DevServiceProcess.h"

namespace quarnel::devservice {
namespace {

TEST(DevServiceCatalogTest, EntriesFaultsAndLookup) {
    std::string error;
    const auto catalog = Catalog::Parse(R"(
# comment
[entry]
product = AB
edition = C
language = en
platform = Win32
name = Tools & More
installer = setup.exe
download-fault = status 404 <html>gone</html>
info-fault = throttle 1000

[entry]
language = de
platform = x64
name = Second
installer-url = https://example.invalid/x.exe
answer = short
)",
                                        error);
    ASSERT_TRUE(catalog) << error;
    // The catalog says "Win32" and the lookup asks for "WIN32", so platform matching ignores case.
    const CatalogEntry* entry = catalog->Find("AB", "C", "en", "WIN32");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "Tools & More");
    EXPECT_EQ(entry->downloadFault.kind, FaultKind::Status);
    EXPECT_EQ(entry->downloadFault.number, 404u);
    EXPECT_EQ(entry->downloadFault.text, "<html>gone</html>");
    EXPECT_EQ(entry->infoFault.kind, FaultKind::Throttle);
    // This entry sets no page, so it gets the default "{base}/closing".
    EXPECT_EQ(entry->page, "{base}/closing");
    // Entries are numbered from 1 in file order; At(2) is the second entry and At(3) lies past the
    // end.
    EXPECT_EQ(catalog->NumberOf(*entry), 1u);
    EXPECT_EQ(catalog->At(2)->answer, AnswerKind::Short);
    EXPECT_EQ(catalog->At(3), nullptr);
    // Only the language differs from the first entry, and that alone is enough to find nothing.
    EXPECT_EQ(catalog->Find("AB", "C", "fr", "win32"), nullptr);
}

TEST(DevServiceCatalogTest, BadCatalogsNameTheLineAndTheFault) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "catalog holds no entry"},
        {"name = x\n", "line 1: a key before the first \"[entry]\""},
        {"[entry]\nlanguage en\n", "line 2: expected \"key = value\" or \"[entry]\""},
        {"[entry]\ncolour = red\n", "line 2: unknown key \"colour\""},
        {"[entry]\nlanguage = en\nplatform = p\nname = n\n", "line 1: entry lacks installer"},
        {"[entry]\nlanguage = en\nplatform = p\nname = n\ninstaller = ../x\n",
         "line 1: entry lacks installer (a bare file name)"},
        {"[entry]\n\ninfo-fault = delay soon\n", "line 3: unknown fault \"delay soon\""},
        {"[entry]\ndownload-fault = status 99 x\n", "line 2: unknown fault \"status 99 x\""},
        {"[entry]\nanswer = loud\n",
         "line 2: answer must be encrypted, split, plain, empty, short or "
         "trailing"},
        {"[entry]\nplatform = p\n[entry]\n", "line 1: entry lacks language"},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(Catalog::Parse(text, error)) << text;
        // Table messages leave out the "catalog " prefix unless they start with "catalog", and the
        // comparison adds it back.
        EXPECT_EQ(error, std::string(message).find("catalog") == 0
                             ? message
                             : "catalog " + std::string(message))
            << text;
    }
}

// Accepts every byte so the body is dropped; returning less would make curl abort the transfer.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// The HTTP status the service answers `address` with; 0 when no answer came.
long StatusOf(const std::string& address) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    // The service's certificate is trusted through the development CA.
    curl_easy_setopt(handle, CURLOPT_CAINFO, QUARNEL_DEV_CERTIFICATE_DIR "/dev-ca.pem");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Discard);
    long status = 0;
    if (curl_easy_perform(handle) == CURLE_OK) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    }
    curl_easy_cleanup(handle);
    return status;
}

TEST(DevServiceCatalogTest, InstallerAddressesOutsideTheCatalogAreNotFound) {
    // A single entry, which becomes number 1, and one installer file, setup.exe.
    quarnel::testing::DevServiceProcess service(
        "[entry]\nlanguage = en\nplatform = p\nname = N\ninstaller = setup.exe\n",
        {{"setup.exe", "x"}});
    ASSERT_TRUE(service.IsRunning());
    const std::pair<const char*, long> cases[] = {
        {"/installers/1/setup.exe", 200},
        {"/installers/1/other.exe", 404},
        {"/installers/2/setup.exe", 404},
        {"/installers/99999999999999999999999/setup.exe", 404},
    };
    for (const auto& [path, status] : cases) {
        EXPECT_EQ(StatusOf(service.Base() + path), status) << path;
    }
}

}  // namespace
}  // namespace quarnel::devservice
