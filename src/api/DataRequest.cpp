#include "api/DataRequest.h"

#include <algorithm>

#include "foundation/Text.h"

namespace quendix {

namespace {

std::string lowerTrimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return asciiLowercased(text);
}

// "application/json; charset=utf-8" -> "application/json".
std::string mediaType(std::string_view value) {
  return lowerTrimmed(value.substr(0, value.find(';')));
}

bool accepts(const std::string& acceptHeader, const std::string& contentType) {
  const std::string type = mediaType(contentType);
  const auto slash = type.find('/');
  std::size_t start = 0;
  while (start <= acceptHeader.size()) {
    const auto comma = acceptHeader.find(',', start);
    const std::string range =
        mediaType(std::string_view(acceptHeader).substr(start, comma - start));
    if (range == "*/*" || range == type) return true;
    if (range.size() > 2 && range.ends_with("/*") && slash != std::string::npos &&
        type.compare(0, slash, range, 0, range.size() - 2) == 0) {
      return true;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

}  // namespace

DataResponse DataRequest::evaluate(HttpResponseRecord record, const AnyDecoder& decoder) {
  DataResponse out;
  out.request = std::move(record.request);
  out.response = std::move(record.response);
  out.data = std::move(record.body);

  if (record.failure) {
    out.failure = HttpClientFailure::fromTransport(*record.failure);
    return out;
  }
  if (!out.response) {
    out.failure =
        HttpClientFailure::fromTransport(HttpFailure::make(HttpFailure::Kind::other, "no answer"));
    return out;
  }
  if (!out.response->isSuccess()) {
    out.failure = HttpClientFailure::unacceptableStatus(out.response->statusCode);
    return out;
  }
  if (const auto accept = out.request->headers.value("Accept")) {
    const auto contentType = out.response->headers.value("Content-Type");
    if (contentType && !accepts(*accept, *contentType)) {
      out.failure = HttpClientFailure::unacceptableContentType(*contentType);
      return out;
    }
  }
  if (!out.data || out.data->empty()) {
    out.failure = HttpClientFailure::serialization("the answer has no body");
    return out;
  }
  try {
    out.value = decoder(*out.data);
  } catch (const std::exception& e) {
    out.failure = HttpClientFailure::serialization(e.what());
  }
  return out;
}

void DataRequest::send(HttpSession& session, HttpRequest request, AnyDecoder decoder,
                       std::function<void(DataResponse)> handler) {
  session.send(std::move(request),
               [decoder = std::move(decoder), handler = std::move(handler)](
                   HttpResponseRecord record) { handler(evaluate(std::move(record), decoder)); });
}

}  // namespace quendix
