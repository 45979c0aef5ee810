/*
 * Builds the closing page's address from the service base and the session values, and opens it
 * once per process with xdg-open. A file-level flag records the opening; ClosingPageOpened reads
 * it and ForgetClosingPageForTesting resets it.
 */
#include "wizard/ClosingPage.h"

#include <QProcess>
#include <QStringList>

#include "ui/QtText.h"

namespace quarnel {
namespace {

bool closingPageOpened = false;

// Only web addresses go to the desktop's opener: an address from the service must not make it
// open a local file or start another kind of handler.
bool IsWebAddress(const WideString& address) {
    WideString scheme;
    WideString rest;
    if (!address.SplitAtFirst(u":", scheme, rest)) {
        return false;
    }
    return scheme.Equals(u"http", false) || scheme.Equals(u"https", false);
}

}  // namespace

WideString ClosingPageAddress(const WideString& base, const WideString& sessionId,
                              const WideString& status, const WideString& productAndEdition) {
    WideString product;
    WideString edition;
    // Example: "P1::E2" gives product "P1" and edition "E2". "P1" alone fails the split, both are
    // cleared, and the query gets an empty ProductCode and EditionCode.
    if (!productAndEdition.SplitAtFirst(u"::", product, edition)) {
        product.Clear();
        edition.Clear();
    }
    WideString address;
    address.Format(u"%s?DownloadId=%s&status=%s&ProductCode=%s&EditionCode=%s", base, sessionId,
                   status, product, edition);
    return address;
}

void OpenClosingPage(const WideString& base, const WideString& sessionId, const WideString& status,
                     const WideString& productAndEdition) {
    // These early returns happen before the flag is set, so a later call with a usable base can
    // still open the page.
    if (closingPageOpened || base.IsEmpty()) {
        return;
    }
    const WideString address = ClosingPageAddress(base, sessionId, status, productAndEdition);
    if (!IsWebAddress(address)) {
        return;
    }
    // The flag is set before the process starts, so a failed start still counts as opened and is
    // not retried.
    closingPageOpened = true;
    static_cast<void>(
        QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{ToQString(address)}));
}

bool ClosingPageOpened() {
    return closingPageOpened;
}

void ForgetClosingPageForTesting() {
    closingPageOpened = false;
}

}  // namespace quarnel
