#pragma once

#include <string>

#include "platform/http/HttpHeaders.h"

namespace quendix {

// The head of an HTTP answer: its status and its header fields (looked up
// without regard to letter case). The body travels separately in the
// response record.
struct HttpResponse {
  int statusCode = 0;
  HttpHeaders headers;
  // The address that answered; differs from the request's after a redirect.
  std::string url;

  bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

}  // namespace quendix
