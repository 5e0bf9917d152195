#pragma once

#include <any>
#include <optional>
#include <string>

#include "api/HttpClientFailure.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace quendix {

// What the HTTP client knows of one data request once its answer has been
// validated and decoded:
// - `request`: the request exactly as sent (the adapter's headers
//   included); absent when it was never built;
// - `response`: the answer's status and headers; absent when none came;
// - `data`: the body bytes; absent when none came;
// - the result: `value` holds the decoded body (of the type the caller
//   asked for) when `failure` is empty.
struct DataResponse {
  std::optional<HttpRequest> request;
  std::optional<HttpResponse> response;
  std::optional<std::string> data;
  std::any value;
  std::optional<HttpClientFailure> failure;

  bool isSuccess() const { return !failure.has_value(); }
};

}  // namespace quendix
