#pragma once

#include <string>

namespace quarnel::sign {

// Posts an RFC 3161 query to a time-stamping authority over HTTP or HTTPS with libcurl (one easy
// handle per call): Content-Type application/timestamp-query, redirects not followed, at most
// 1 MiB of reply, 30 s to connect and 120 s in all. HTTPS peers are checked against `caFile` (a
// PEM bundle), or the system's store when it is empty. True with the reply's body when the
// authority answered 200 with application/timestamp-reply; false with `error` set otherwise.
// Any thread may call it.
bool PostTimestampQuery(const std::string& url, const std::string& caFile, const std::string& query,
                        std::string& reply, std::string& error);

}  // namespace quarnel::sign
