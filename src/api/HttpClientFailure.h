#pragma once

#include <optional>
#include <string>

#include "foundation/Error.h"
#include "platform/http/HttpFailure.h"

namespace quendix {

// A failure of the HTTP client on the way from a request to a decoded
// answer. Its category is what the failure classification looks at:
//
// - sessionTaskFailed: the loading itself failed (no network, a lost
//   connection, a time-out, an unknown host, a failed TLS handshake); the
//   transport's failure is kept as `underlying`;
// - requestRetryFailed: a retry step of the client gave up (our sessions
//   never retry, so nothing makes it today; kept so the classification
//   stays complete);
// - responseSerializationFailed: the body cannot be turned into the
//   expected type (not JSON of that shape, or empty);
// - other: everything else: an unusable address, parameters that cannot be
//   encoded, an answer the validation refuses, an explicit cancellation,
//   an unreadable upload file.
//
// Descriptions never carry an address beyond its path, a query or a header.
class HttpClientFailure : public Error {
 public:
  enum class Category { sessionTaskFailed, requestRetryFailed, responseSerializationFailed, other };

  HttpClientFailure(Category category, std::string description,
                    std::optional<HttpFailure> underlying = std::nullopt);

  // The transport's failure mapped to the client's category.
  static HttpClientFailure fromTransport(const HttpFailure& failure);
  static HttpClientFailure serialization(const std::string& reason);
  static HttpClientFailure unacceptableStatus(int status);
  static HttpClientFailure unacceptableContentType(const std::string& contentType);
  static HttpClientFailure parameterEncoding(const std::string& reason);

  Category category() const { return category_; }
  // The transport's failure, for sessionTaskFailed and for the transport
  // failures that land in `other` (cancellation, unusable address).
  const std::optional<HttpFailure>& underlying() const { return underlying_; }

  static const char* categoryName(Category category);

 private:
  Category category_;
  std::optional<HttpFailure> underlying_;
};

}  // namespace quendix
