// The development service's catalog parser and fault parser on any text. Property: a catalog that
// parses has entries, each with the fields the service needs, and every fault it names parses.

#include "Catalog.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarnel;
    using namespace quarnel::devservice;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<Catalog> catalog = Catalog::Parse(text, error);
    if (catalog) {
        fuzzing::Require(!catalog->Entries().empty());
        for (const CatalogEntry& entry : catalog->Entries()) {
            fuzzing::Require(!entry.language.empty() && !entry.platform.empty() &&
                             !entry.name.empty());
            fuzzing::Require(catalog->At(catalog->NumberOf(entry)) == &entry);
        }
    } else {
        fuzzing::Require(!error.empty());
    }
    ParseFault(text);
    return 0;
}
