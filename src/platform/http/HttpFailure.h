#pragma once

#include <string>
#include <string_view>

namespace quendix {

// Why a request got no usable answer from the transport. The kinds are the
// ones callers tell apart: whether the machine is offline, whether the
// connection broke, whether waiting longer or retrying may help.
//
// `description` is a user-readable sentence. It never holds the request's
// address beyond its host, and never a query or a header value, so it is
// safe to show and to log.
struct HttpFailure {
  enum class Kind {
    notConnected,            // no network at all
    connectionLost,          // the connection broke before the answer was complete
    dnsLookupFailed,         // the host name could not be resolved
    cannotConnect,           // the host refused or could not be reached
    timedOut,                // an idle or total time-out of the session ran out
    secureConnectionFailed,  // TLS handshake or certificate verification failed
    badURL,                  // the address cannot be used (malformed, or a refused scheme)
    cancelled,               // the caller cancelled the request
    fileUnreadable,          // the file of a file body could not be opened or read
    tooManyRedirects,
    other,
  };

  Kind kind = Kind::other;
  std::string description;
  // Diagnostics of the backend (libcurl's code and the socket's errno); 0
  // when not applicable.
  int backendCode = 0;
  int osErrno = 0;

  // True for failures of the loading itself (everything but a refused
  // address, a cancellation and an unreadable file): the transport tried
  // and the network or the server let it down.
  bool isLoadingFailure() const;

  static HttpFailure make(Kind kind, std::string_view detail = {});
  static std::string_view kindName(Kind kind);
};

}  // namespace quendix
