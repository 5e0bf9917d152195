#include "local_service/Fault.h"

#include "foundation/Error.h"

namespace quendix::local_service {

Fault Fault::status(std::string method, std::string path, int code, std::string body, int times) {
  Fault f;
  f.method = std::move(method);
  f.path = std::move(path);
  f.action = Action::status;
  f.statusCode = code;
  f.body = std::move(body);
  f.times = times;
  return f;
}

Fault Fault::drop(std::string method, std::string path, int times) {
  Fault f;
  f.method = std::move(method);
  f.path = std::move(path);
  f.action = Action::drop;
  f.times = times;
  return f;
}

Fault Fault::fromJson(const json::Json& value) {
  if (!value.is_object()) throw Error("A fault must be a JSON object.");
  Fault f;
  f.method = value.value("method", f.method);
  f.path = value.value("path", f.path);
  f.times = value.value("times", f.times);
  f.delay = std::chrono::milliseconds(value.value("delay_ms", 0));
  const std::string action = value.value("action", std::string("none"));
  if (action == "none") {
    f.action = Action::none;
  } else if (action == "status") {
    f.action = Action::status;
  } else if (action == "drop") {
    f.action = Action::drop;
  } else if (action == "undecodable") {
    f.action = Action::undecodable;
  } else if (action == "trickle") {
    f.action = Action::trickle;
  } else {
    throw Error("Unknown fault action \"" + action +
                "\"; use none, status, drop, undecodable or trickle.");
  }
  f.statusCode = value.value("status", f.statusCode);
  f.body = value.value("body", f.body);
  f.contentType = value.value("content_type", f.contentType);
  f.trickleInterval = std::chrono::milliseconds(value.value("trickle_interval_ms", 100));
  f.trickleBytes = value.value("trickle_bytes", f.trickleBytes);
  return f;
}

}  // namespace quendix::local_service
