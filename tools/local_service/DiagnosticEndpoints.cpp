#include "local_service/DiagnosticEndpoints.h"

#include <httplib.h>

#include <cstdio>

#include "local_service/Router.h"

namespace quendix::local_service {

namespace {

// FNV-1a: a stable checksum of the body, enough to tell bodies apart.
std::string checksum(const std::string& data) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const unsigned char c : data) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

void DiagnosticEndpoints::install(Router& router) {
  auto echo = [](const RecordedRequest& request, httplib::Response& res) {
    json::Json headers = json::Json::array();
    for (const auto& [name, value] : request.headers) headers.push_back({name, value});
    json::Json parts = json::Json::array();
    for (const auto& part : request.parts) {
      parts.push_back({{"name", part.name},
                       {"file_name", part.fileName},
                       {"content_type", part.contentType},
                       {"size", part.data.size()}});
    }
    res.set_header("etag", "\"" + checksum(request.body) + "\"");
    Router::sendJson(res, 200,
                     {{"method", request.method},
                      {"path", request.path},
                      {"target", request.target},
                      {"headers", headers},
                      {"body_size", request.body.size()},
                      {"parts", parts}});
  };
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    router.handle(method, "/__test/echo(/.*)?", echo);
  }
}

}  // namespace quendix::local_service
