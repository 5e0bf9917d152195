#pragma once

#include <curl/curl.h>

#include "platform/http/HttpFailure.h"

namespace quendix::curl {

// Maps a failed transfer onto the failure kinds callers tell apart.
//
// `osErrno` is the socket error libcurl saw (CURLINFO_OS_ERRNO); it tells a
// missing route (offline) from a refused connection. `networkReachable` is
// the connectivity monitor's verdict for the host: a name that cannot be
// resolved while no network is up means "offline", not "bad DNS".
HttpFailure::Kind failureKind(CURLcode code, long osErrno, bool networkReachable);

// The failure for a transfer that ended with `code`, its description free
// of the request's address (libcurl's own message names at most the host).
HttpFailure makeFailure(CURLcode code, long osErrno, bool networkReachable);

}  // namespace quendix::curl
