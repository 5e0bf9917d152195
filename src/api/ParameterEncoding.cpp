#include "api/ParameterEncoding.h"

#include "api/HttpClientFailure.h"
#include "foundation/IdGuard.h"

namespace quendix {

namespace {

void appendPairs(const std::string& key, const json::Json& value,
                 std::vector<std::pair<std::string, std::string>>& out) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      appendPairs(key + "[" + it.key() + "]", it.value(), out);
    }
  } else if (value.is_array()) {
    for (const auto& item : value) appendPairs(key + "[]", item, out);
  } else if (value.is_boolean()) {
    out.emplace_back(key, value.get<bool>() ? "1" : "0");
  } else if (value.is_string()) {
    out.emplace_back(key, value.get<std::string>());
  } else if (value.is_null()) {
    out.emplace_back(key, "");
  } else {
    out.emplace_back(key, value.dump());
  }
}

std::string formEncode(const json::Json& parameters) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    appendPairs(it.key(), it.value(), pairs);
  }
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += percentEncodeQueryComponent(key) + "=" + percentEncodeQueryComponent(value);
  }
  return out;
}

}  // namespace

HttpRequest encodeRequest(const std::string& url, HttpMethod method,
                          const std::optional<json::Json>& parameters, ParameterEncoding encoding,
                          const HttpHeaders& headers) {
  HttpRequest request{method, url, headers, {}};
  if (!parameters) return request;
  if (!parameters->is_object()) {
    throw HttpClientFailure::parameterEncoding("the parameters are not a JSON object");
  }
  if (encoding == ParameterEncoding::json) {
    request.body = json::dumpCompact(*parameters);
    if (!request.headers.contains("Content-Type")) {
      request.headers.set("Content-Type", "application/json");
    }
    return request;
  }
  const std::string encoded = formEncode(*parameters);
  if (method == HttpMethod::get || method == HttpMethod::head || method == HttpMethod::del) {
    if (!encoded.empty()) {
      const auto hash = request.url.find('#');
      const std::string fragment = hash == std::string::npos ? "" : request.url.substr(hash);
      if (hash != std::string::npos) request.url.resize(hash);
      request.url += (request.url.find('?') == std::string::npos ? "?" : "&") + encoded + fragment;
    }
  } else {
    request.body = encoded;
    if (!request.headers.contains("Content-Type")) {
      request.headers.set("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    }
  }
  return request;
}

}  // namespace quendix
