#include "local_service/Router.h"

#include <httplib.h>

#include "foundation/Clock.h"

namespace quendix::local_service {

namespace {

// What an "undecodable" fault answers: an error page where JSON was due.
constexpr const char* kUndecodableBody = "<html><body>Service temporarily confused</body></html>";

RecordedRequest capture(const httplib::Request& req, std::string body,
                        std::vector<FormPart> parts) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  r.target = req.target;
  if (const auto q = req.target.find('?'); q != std::string::npos)
    r.query = req.target.substr(q + 1);
  for (const auto& [name, value] : req.headers) {
    // httplib adds these itself; they were not sent by the client.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    r.headers.emplace_back(name, value);
  }
  r.body = std::move(body);
  r.parts = std::move(parts);
  for (std::size_t i = 1; i < req.matches.size(); ++i) {
    r.pathParameters.push_back(req.matches[i].str());
  }
  r.remoteAddress = req.remote_addr;
  r.remotePort = req.remote_port;
  r.receivedAt = Clock::system().wallNow();
  return r;
}

// Applies a fault; returns true when the endpoint must not answer itself.
bool apply(const Fault& fault, httplib::Response& res) {
  // The service really waits; tests measure client time-outs against it.
  if (fault.delay.count() > 0) Clock::system().sleepFor(fault.delay);
  switch (fault.action) {
    case Fault::Action::none:
      return false;
    case Fault::Action::status:
      res.status = fault.statusCode;
      res.set_content(fault.body, fault.contentType.c_str());
      return true;
    case Fault::Action::drop:
      res.status = 200;
      // The head goes out with a length; the provider then gives up and
      // the server closes the connection mid-answer.
      res.set_content_provider(1024, fault.contentType,
                               [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return true;
    case Fault::Action::undecodable:
      res.status = 200;
      res.set_content(kUndecodableBody, fault.contentType.c_str());
      return true;
    case Fault::Action::trickle: {
      res.status = 200;
      auto sent = std::make_shared<int>(0);
      // Not a compressible type: the server would otherwise gather the
      // bytes in its compressor and the trickle would arrive all at once.
      res.set_chunked_content_provider("application/octet-stream",
                                       [sent, fault](std::size_t, httplib::DataSink& sink) {
                                         if (*sent >= fault.trickleBytes) {
                                           sink.done();
                                           return true;
                                         }
                                         Clock::system().sleepFor(fault.trickleInterval);
                                         sink.write(" ", 1);
                                         ++*sent;
                                         return true;
                                       });
      return true;
    }
  }
  return false;
}

}  // namespace

Router::Router(httplib::Server& server, ServiceState& state) : server_(server), state_(state) {}

void Router::handle(const std::string& method, const std::string& pattern, Handler handler) {
  add(method, pattern, std::move(handler), false);
}

void Router::handleControl(const std::string& method, const std::string& pattern, Handler handler) {
  add(method, pattern, std::move(handler), true);
}

void Router::add(const std::string& method, const std::string& pattern, Handler handler,
                 bool control) {
  auto run = [this, handler = std::move(handler), control](RecordedRequest request,
                                                           httplib::Response& res) {
    if (control) {
      handler(request, res);
      return;
    }
    const RecordedRequest recorded = state_.requests.record(std::move(request));
    state_.requests.begin();
    struct End {
      RequestLog& log;
      ~End() { log.end(); }
    } end{state_.requests};
    if (auto fault = state_.faults.take(recorded.method, recorded.path)) {
      if (apply(*fault, res)) return;
    }
    try {
      handler(recorded, res);
    } catch (const std::exception& e) {
      sendEnvelope(res, 500, false, std::string("Local service failure: ") + e.what());
    }
  };

  if (method == "GET") {
    server_.Get(pattern, [run](const httplib::Request& req, httplib::Response& res) {
      run(capture(req, {}, {}), res);
    });
    return;
  }
  auto withBody = [run](const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) {
    std::string body;
    std::vector<FormPart> parts;
    if (req.is_multipart_form_data()) {
      reader(
          [&](const httplib::MultipartFormData& head) {
            parts.push_back({head.name, head.filename, head.content_type, {}});
            return true;
          },
          [&](const char* data, std::size_t length) {
            if (!parts.empty()) parts.back().data.append(data, length);
            return true;
          });
    } else {
      reader([&](const char* data, std::size_t length) {
        body.append(data, length);
        return true;
      });
    }
    run(capture(req, std::move(body), std::move(parts)), res);
  };
  if (method == "POST") {
    server_.Post(pattern, withBody);
  } else if (method == "PUT") {
    server_.Put(pattern, withBody);
  } else if (method == "PATCH") {
    server_.Patch(pattern, withBody);
  } else if (method == "DELETE") {
    server_.Delete(pattern, withBody);
  }
}

void Router::sendJson(httplib::Response& response, int status, const json::Json& body) {
  response.status = status;
  response.set_content(body.dump(-1, ' ', false, json::Json::error_handler_t::replace),
                       "application/json");
}

void Router::sendEnvelope(httplib::Response& response, int status, bool success,
                          const std::optional<std::string>& message,
                          const std::optional<json::Json>& data) {
  json::Json body{{"success", success}};
  if (message) body["message"] = *message;
  if (data) body["data"] = *data;
  sendJson(response, status, body);
}

std::optional<std::string> Router::bearerToken(const RecordedRequest& request) {
  const auto value = request.header("Authorization");
  if (!value || value->rfind("Bearer ", 0) != 0) return std::nullopt;
  return value->substr(7);
}

std::optional<std::string> Router::requireUser(const RecordedRequest& request,
                                               httplib::Response& response) {
  if (const auto token = bearerToken(request)) {
    if (auto user = state_.tokens.userForAccessToken(*token)) return user;
  }
  if (!state_.requireAuth) return std::string("anonymous");
  sendEnvelope(response, 401, false, std::string("Unauthenticated."));
  return std::nullopt;
}

}  // namespace quendix::local_service
