#pragma once

#include <any>
#include <functional>
#include <string_view>

#include "api/DataResponse.h"
#include "api/JsonDecoding.h"
#include "platform/http/HttpResponseRecord.h"
#include "platform/http/HttpSession.h"

namespace quendix {

// Turns a body into the caller's type (held in std::any); throws on a body
// of the wrong shape.
using AnyDecoder = std::function<std::any(std::string_view body)>;

template <JsonDecodable T>
AnyDecoder jsonDecoder() {
  return [](std::string_view body) -> std::any { return decodeJsonBody<T>(body); };
}

// The HTTP client's data request: send, validate, decode.
//
// Validation: the status must lie in 200-299, and the answer's content type
// must be one the request's Accept header allows (any, when the request has
// none). Decoding runs only on an answer that passed: an empty body is a
// serialization failure whatever the status.
class DataRequest {
 public:
  // Sends `request` on `session`; `handler` runs once, on the main queue,
  // where the body is also decoded.
  static void send(HttpSession& session, HttpRequest request, AnyDecoder decoder,
                   std::function<void(DataResponse)> handler);

  // The judgement of one finished request, without sending anything.
  static DataResponse evaluate(HttpResponseRecord record, const AnyDecoder& decoder);
};

}  // namespace quendix
