#pragma once

#include "text/WideString.h"

namespace quarnel {

// The closing web page: at the end of a wizard session, the service's page is opened in the
// user's browser with the session's identity, its outcome and the product in the query.
//
// Called on the dialog's thread only.

// The page's address: "<base>?DownloadId=<sessionId>&status=<status>&ProductCode=<product>
// &EditionCode=<edition>", the product and edition being `productAndEdition` split at its first
// "::" (both empty without one). Every value goes in exactly as given: nothing is encoded or
// normalised, and a base that already holds a "?" gets a second one.
WideString ClosingPageAddress(const WideString& base, const WideString& sessionId,
                              const WideString& status, const WideString& productAndEdition);

// Opens the page at most once per process: does nothing when a page was already opened, when
// `base` is empty, or when the address's scheme is not http or https (any case); in those last two
// cases a later call may still open one. Otherwise marks the page as opened and starts
// `xdg-open <address>` detached, without a shell; whether the browser starts is not examined.
void OpenClosingPage(const WideString& base, const WideString& sessionId, const WideString& status,
                     const WideString& productAndEdition);

// True once a page was opened in this process.
bool ClosingPageOpened();

// Forgets that a page was opened, so that one test process can run several sessions.
void ForgetClosingPageForTesting();

}  // namespace quarnel
