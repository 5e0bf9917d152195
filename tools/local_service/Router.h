#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/Json.h"
#include "local_service/RecordedRequest.h"
#include "local_service/ServiceState.h"

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace quendix::local_service {

// Registers endpoints on the server and gives each the same treatment:
// the request is read whole (multipart forms part by part, in order),
// recorded, counted while in flight, and passed through the fault script
// before the endpoint sees it. Control endpoints skip the recording and the
// faults.
//
// Handlers run on the server's worker threads, several at a time. The
// endpoints refer to the router, which must outlive the server's serving.
class Router {
 public:
  using Handler = std::function<void(const RecordedRequest&, httplib::Response&)>;

  Router(httplib::Server& server, ServiceState& state);

  // `method`: GET, POST, PUT, PATCH or DELETE; `pattern`: a regular
  // expression over the whole (percent-decoded) path, whose groups become
  // `pathParameters`.
  void handle(const std::string& method, const std::string& pattern, Handler handler);
  void handleControl(const std::string& method, const std::string& pattern, Handler handler);

  ServiceState& state() { return state_; }

  // Answers with JSON.
  static void sendJson(httplib::Response& response, int status, const json::Json& body);
  // Answers with the service's envelope {"success", "message", "data"}.
  static void sendEnvelope(httplib::Response& response, int status, bool success,
                           const std::optional<std::string>& message,
                           const std::optional<json::Json>& data = std::nullopt);
  // The bearer token of a request, without "Bearer ".
  static std::optional<std::string> bearerToken(const RecordedRequest& request);
  // The user of a valid access token; when there is none and the service
  // requires authentication, answers 401 and returns nothing. Without that
  // requirement, an anonymous request is let through as user "anonymous".
  std::optional<std::string> requireUser(const RecordedRequest& request,
                                         httplib::Response& response);

 private:
  void add(const std::string& method, const std::string& pattern, Handler handler, bool control);

  httplib::Server& server_;
  ServiceState& state_;
};

}  // namespace quendix::local_service
