#pragma once

#include <optional>
#include <string>

#include "platform/http/HttpFailure.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace quendix {

// Everything a session knows about one finished request.
//
// - `request`: the request exactly as it was sent, after the session's
//   adapter ran (headers it added included), so it can be replayed.
// - `response`: the answer's head; absent when no answer arrived.
// - `body`: the answer's bytes; absent when none arrived (an empty body
//   counts as none).
// - `failure`: set when the transport failed. A response may be present too
//   (the connection broke in the middle of the body).
struct HttpResponseRecord {
  HttpRequest request;
  std::optional<HttpResponse> response;
  std::optional<std::string> body;
  std::optional<HttpFailure> failure;
};

}  // namespace quendix
