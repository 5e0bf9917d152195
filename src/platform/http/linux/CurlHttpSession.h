#pragma once

#include <memory>

#include "platform/http/HttpSession.h"

namespace quendix {

struct CurlSessionEngine;

// The Linux HTTP session: one libcurl multi handle driven by one thread of
// its own (a detached task), which owns every easy handle of the session.
//
// - Connections are reused across requests and capped per host
//   (`maxConnectionsPerHost`); requests over the cap queue inside libcurl.
// - Time-outs are ours, checked by the session's thread: the request
//   time-out runs from the last sign of life of a transfer (connect, bytes
//   in or out), the resource time-out from the moment `send` was called.
//   Both end the request with `timedOut`.
// - TLS peers and host names are always verified.
// - A file body is read from disk (pread over its range) as libcurl sends
//   it, so memory stays near the bytes in flight; a file that shrinks under
//   the transfer ends it with `fileUnreadable`.
// - Only https addresses are used; plain http only for loopback hosts in a
//   developer build (the local service). Every redirect hop passes the
//   same rule before a connection is opened or a request sent.
// - A POST or PATCH goes out once per `send`: should its connection die
//   before any answer, it fails with `connectionLost` instead of libcurl
//   sending it again unseen. Idempotent requests may be sent again.
// - With `waitsForConnectivity`, a request for a host the connectivity
//   monitor cannot reach is held (not sent) until the monitor wakes the
//   session and says yes, or until the resource time-out.
// - Completions and upload progress are posted to the request's completion
//   queue; nothing runs user code on the session's thread.
class CurlHttpSession final : public HttpSession {
 public:
  CurlHttpSession(HttpSessionConfiguration configuration, HttpRequestAdapter adapter);
  // Cancels what is still in flight (each completes with `cancelled`) and
  // joins the session's thread.
  ~CurlHttpSession() override;

 protected:
  HttpTaskHandle start(HttpRequest request, HttpCompletion completion, HttpProgress progress,
                       DispatchQueue& queue) override;

 private:
  std::shared_ptr<CurlSessionEngine> engine_;
};

}  // namespace quendix
