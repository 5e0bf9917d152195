#include "platform/http/linux/CurlFailureMapping.h"

#include <cerrno>

namespace quendix::curl {

HttpFailure::Kind failureKind(CURLcode code, long osErrno, bool networkReachable) {
  using K = HttpFailure::Kind;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return networkReachable ? K::dnsLookupFailed : K::notConnected;
    case CURLE_COULDNT_CONNECT:
      if (!networkReachable || osErrno == ENETUNREACH || osErrno == ENETDOWN) {
        return K::notConnected;
      }
      return K::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return K::timedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_WEIRD_SERVER_REPLY:
      return K::connectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return K::secureConnectionFailed;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return K::badURL;
    case CURLE_READ_ERROR:
      return K::fileUnreadable;
    case CURLE_ABORTED_BY_CALLBACK:
      return K::cancelled;
    case CURLE_TOO_MANY_REDIRECTS:
      return K::tooManyRedirects;
    default:
      return K::other;
  }
}

HttpFailure makeFailure(CURLcode code, long osErrno, bool networkReachable) {
  HttpFailure failure =
      HttpFailure::make(failureKind(code, osErrno, networkReachable), curl_easy_strerror(code));
  failure.backendCode = static_cast<int>(code);
  failure.osErrno = static_cast<int>(osErrno);
  return failure;
}

}  // namespace quendix::curl
