#include "api/HttpClientFailure.h"

namespace quendix {

HttpClientFailure::HttpClientFailure(Category category, std::string description,
                                     std::optional<HttpFailure> underlying)
    : Error(std::move(description)), category_(category), underlying_(std::move(underlying)) {}

HttpClientFailure HttpClientFailure::fromTransport(const HttpFailure& failure) {
  using K = HttpFailure::Kind;
  switch (failure.kind) {
    case K::cancelled:
      return {Category::other, "The request was cancelled.", failure};
    case K::badURL:
      return {Category::other, "The request's address is not valid: " + failure.description,
              failure};
    case K::fileUnreadable:
      return {Category::other, "The upload could not be prepared: " + failure.description, failure};
    default:
      return {Category::sessionTaskFailed, failure.description, failure};
  }
}

HttpClientFailure HttpClientFailure::serialization(const std::string& reason) {
  return {Category::responseSerializationFailed, "The answer could not be decoded: " + reason};
}

HttpClientFailure HttpClientFailure::unacceptableStatus(int status) {
  return {Category::other, "The answer's status " + std::to_string(status) + " is not a success."};
}

HttpClientFailure HttpClientFailure::unacceptableContentType(const std::string& contentType) {
  return {Category::other,
          "The answer's content type \"" + contentType + "\" is not one the request accepts."};
}

HttpClientFailure HttpClientFailure::parameterEncoding(const std::string& reason) {
  return {Category::other, "The request's parameters could not be encoded: " + reason};
}

const char* HttpClientFailure::categoryName(Category category) {
  switch (category) {
    case Category::sessionTaskFailed:
      return "sessionTaskFailed";
    case Category::requestRetryFailed:
      return "requestRetryFailed";
    case Category::responseSerializationFailed:
      return "responseSerializationFailed";
    case Category::other:
      return "other";
  }
  return "other";
}

}  // namespace quendix
