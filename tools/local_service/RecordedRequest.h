#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Clock.h"

namespace quendix::local_service {

// One part of a multipart form, in the order the client sent it.
struct FormPart {
  std::string name;
  std::string fileName;     // empty when the part has none
  std::string contentType;  // empty when the part has none
  std::string data;
};

// A request as the local service received it: what tests look at to see
// what the client really sent.
struct RecordedRequest {
  std::uint64_t sequence = 0;
  std::string method;
  std::string path;    // percent-decoded, without the query
  std::string target;  // the request line's target exactly as sent
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string body;                                          // raw body (empty for multipart forms)
  std::vector<FormPart> parts;                               // multipart forms, in order
  std::vector<std::string> pathParameters;  // the route's groups, over the decoded path
  std::string remoteAddress;
  int remotePort = -1;
  Clock::WallTime receivedAt{};

  // Header lookup without regard to letter case.
  std::optional<std::string> header(std::string_view name) const;
  // The first part named `name`.
  const FormPart* part(std::string_view name) const;
};

}  // namespace quendix::local_service
