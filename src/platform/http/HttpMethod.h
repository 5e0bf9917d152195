#pragma once

#include <string_view>

namespace quendix {

// The HTTP methods the program sends.
enum class HttpMethod { get, post, put, patch, del, head };

// "GET", "POST", ... as it goes on the wire and into log lines.
constexpr std::string_view httpMethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::get:
      return "GET";
    case HttpMethod::post:
      return "POST";
    case HttpMethod::put:
      return "PUT";
    case HttpMethod::patch:
      return "PATCH";
    case HttpMethod::del:
      return "DELETE";
    case HttpMethod::head:
      return "HEAD";
  }
  return "GET";
}

}  // namespace quendix
