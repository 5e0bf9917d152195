#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "platform/http/HttpHeaders.h"
#include "platform/http/HttpMethod.h"
#include "platform/http/MultipartForm.h"

namespace quendix {

// A body streamed from a file on disk (a companion file, or one part of a
// video: `length` bytes from `offset`). The file is opened when the request
// is sent and read as the bytes go out, so neither the record of a request
// nor the transfer holds the body in memory, and the request can be sent
// again. A file that turns out shorter than the range fails the request
// with `fileUnreadable`.
struct FileBody {
  FileBody() = default;
  explicit FileBody(std::filesystem::path file, std::uint64_t from = 0,
                    std::optional<std::uint64_t> count = std::nullopt)
      : path(std::move(file)), offset(from), length(count) {}

  std::filesystem::path path;
  std::uint64_t offset = 0;
  // Up to the end of the file when absent.
  std::optional<std::uint64_t> length;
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
  // Ends the request with `timedOut` once no byte has moved either way for
  // this long, sooner than the session's request time-out; none: that
  // time-out alone.
  std::optional<std::chrono::milliseconds> stallLimit{};

  bool operator==(const HttpRequest&) const = default;
};

}  // namespace quendix
