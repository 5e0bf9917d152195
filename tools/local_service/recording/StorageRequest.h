#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendix::local_service {

// One PUT the local storage received, as tests look at it. The body itself
// is not kept here (parts and objects are on disk), nor the address's
// signature.
struct StorageRequest {
  enum class Kind { part, file, unknown };

  std::uint64_t sequence = 0;
  Kind kind = Kind::unknown;
  std::string key;
  std::string uploadId;                    // parts only
  std::optional<std::int64_t> partNumber;  // parts only
  std::uint64_t bodyBytes = 0;
  int status = 0;                   // what storage answered (0: the connection was reset)
  std::optional<std::string> etag;  // the ETag header it answered
  // Every header the client sent, names as received.
  std::vector<std::pair<std::string, std::string>> headers;

  std::optional<std::string> header(const std::string& name) const;
};

}  // namespace quendix::local_service
