#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponseRecord.h"
#include "platform/http/HttpSessionConfiguration.h"
#include "platform/http/HttpTaskHandle.h"

namespace quendix {

class DispatchQueue;

// Called once per request with everything known about it.
using HttpCompletion = std::function<void(HttpResponseRecord)>;
// Bytes of the request body sent so far and in all (total is -1 when not
// known).
using HttpProgress = std::function<void(std::int64_t sent, std::int64_t total)>;
// Rewrites each request before it is sent (adds a header, say). It runs on
// the calling thread of `send` and must not block.
using HttpRequestAdapter = std::function<HttpRequest(HttpRequest)>;

struct HttpSendOptions {
  // Where the completion and the progress reports run; null means the main
  // queue.
  DispatchQueue* completionQueue = nullptr;
  HttpProgress uploadProgress;
};

// A set of requests that share settings and connections: time-outs,
// connections per host, waiting for connectivity, and a request adapter
// applied to every request sent on it.
//
// Guarantees:
//  - `send` returns at once; the completion runs exactly once, on the
//    completion queue (the main queue unless the caller names another),
//    with the request as it was sent (after the adapter) in the record;
//  - the answer's status never counts as a failure here: a 500 is a
//    response, not a failure; judging it is the caller's business;
//  - a cancelled request completes with a `cancelled` failure;
//  - requests still in flight when the session is destroyed complete with
//    `cancelled`.
// Not guaranteed: the order in which concurrent requests complete.
//
// `send` is thread-safe.
class HttpSession {
 public:
  HttpSession(HttpSessionConfiguration configuration, HttpRequestAdapter adapter);
  virtual ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  HttpTaskHandle send(HttpRequest request, HttpCompletion completion, HttpSendOptions options = {});

  const HttpSessionConfiguration& configuration() const { return configuration_; }

  // A session on the system's HTTP backend (libcurl on Linux).
  static std::unique_ptr<HttpSession> makeSystemSession(HttpSessionConfiguration configuration,
                                                        HttpRequestAdapter adapter = {});

 protected:
  // Starts `request` (already adapted). Backends call `completion` exactly
  // once on `queue`.
  virtual HttpTaskHandle start(HttpRequest request, HttpCompletion completion,
                               HttpProgress progress, DispatchQueue& queue) = 0;

 private:
  HttpSessionConfiguration configuration_;
  HttpRequestAdapter adapter_;
};

}  // namespace quendix
