#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "platform/http/HttpHeaders.h"
#include "platform/http/HttpMethod.h"
#include "platform/http/MultipartForm.h"

namespace quendix {

// A body streamed from a file on disk (a PUT of a video part or a companion
// file). The file is opened when the request is sent, so the record of a
// request stays small and the request can be sent again.
struct FileBody {
  std::filesystem::path path;
  bool operator==(const FileBody&) const = default;
};

// One HTTP request, exactly as the program wants it on the wire. Sessions
// hand back the request as it was sent (after their adapter ran) in every
// response record, so a caller can send the very same request again.
struct HttpRequest {
  // No body / bytes from memory / a file / a multipart form.
  using Body = std::variant<std::monostate, std::string, FileBody, MultipartForm>;

  HttpMethod method = HttpMethod::get;
  std::string url;
  HttpHeaders headers;
  Body body;

  bool operator==(const HttpRequest&) const = default;
};

}  // namespace quendix
