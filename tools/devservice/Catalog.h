#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarnel::devservice {

// The development service's catalog: which installer and addresses belong to a product, edition,
// language and platform, and which faults the service injects for it. Read once at start-up from
// a text file of blocks:
//
//   [entry]
//   product = AB               edition = C    language = en    platform = win32   (one per line;
//                              product and edition may be empty)
//   name = Tools & More        the display name, answer line 1
//   installer = setup.exe      a file in the installer folder, served under /installers/<n>/
//   installer-url = …          optional: answer line 2 as given instead of the served file
//   page = {base}/closing      optional (this default): answer line 3
//   report = {base}/api/v1/installer/report    optional (this default): answer line 4
//   answer = encrypted         optional: encrypted, split, plain, empty, short or trailing
//   info-fault = …             optional fault of the information request
//   download-fault = …         optional fault of the installer download
//
// "{base}" stands for the service's own address. Blank lines and lines starting with "#" are
// ignored. A fault is one of: "delay <ms>", "never", "status <code> <body text>",
// "redirect <location>", "no-length", "cut <bytes>", "throttle <bytes per second>".

enum class FaultKind { None, Delay, Never, Status, Redirect, NoLength, Cut, Throttle };

struct Fault {
    FaultKind kind = FaultKind::None;
    size_t number = 0;  // milliseconds, status code, byte count or bytes per second
    std::string text;   // the status body or the redirect location
};

// How the information request is answered: the four lines encrypted (the contract), the same
// answer in two chunks with a pause between them, the lines in plain text, an empty body, only
// three lines, or the encrypted lines followed by a second chunk that does not decrypt.
enum class AnswerKind { Encrypted, Split, Plain, Empty, Short, Trailing };

struct CatalogEntry {
    std::string product;
    std::string edition;
    std::string language;
    std::string platform;
    std::string name;
    std::string installer;
    std::string installerUrl;
    std::string page = "{base}/closing";
    std::string report = "{base}/api/v1/installer/report";
    AnswerKind answer = AnswerKind::Encrypted;
    Fault infoFault;
    Fault downloadFault;
};

class Catalog {
  public:
    // Parses `text`; on the first fault returns nothing and sets `error` to a message naming the
    // line and what is wrong with it.
    static std::optional<Catalog> Parse(const std::string& text, std::string& error);
    static std::optional<Catalog> Load(const std::string& path, std::string& error);

    // The entry for the four codes (the platform compared without case), or null.
    const CatalogEntry* Find(const std::string& product, const std::string& edition,
                             const std::string& language, const std::string& platform) const;
    // The entry at a 1-based position, or null.
    const CatalogEntry* At(size_t number) const;
    size_t NumberOf(const CatalogEntry& entry) const;
    const std::vector<CatalogEntry>& Entries() const { return entries_; }

  private:
    std::vector<CatalogEntry> entries_;
};

// Parses a fault text as the catalog writes it; nothing when it is not one.
std::optional<Fault> ParseFault(const std::string& text);

}  // namespace quarnel::devservice
