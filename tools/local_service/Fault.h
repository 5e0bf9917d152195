#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "foundation/Json.h"

namespace quendix::local_service {

// A scripted misbehaviour of the service for requests that match it.
//
//   Fault::status("POST", "/api/app/team/.*/logs/upload", 401)  // 401 once
//   Fault{.path = "/api/.*", .times = -1, .delay = 300ms}       // every call slow
//
// The delay comes first (before any byte of the answer), then the action.
struct Fault {
  enum class Action {
    none,         // only the delay; the endpoint then answers as usual
    status,       // answer `status` with `body` instead of the endpoint
    drop,         // send the answer's head, then close the connection
    undecodable,  // 200 with a body that is not JSON
    trickle,      // 200, then one byte of body every `trickleInterval` (as
                  // application/octet-stream, so nothing compresses it)
  };

  std::string method = "*";  // or "GET", "POST", ...
  std::string path = ".*";   // a regular expression matched against the whole path
  int times = 1;             // how many requests it hits; -1 for all of them
  std::chrono::milliseconds delay{0};
  Action action = Action::none;
  int statusCode = 500;
  std::string body;
  std::string contentType = "application/json";
  std::chrono::milliseconds trickleInterval{100};
  int trickleBytes = 50;

  static Fault status(std::string method, std::string path, int code, std::string body = {},
                      int times = 1);
  static Fault drop(std::string method, std::string path, int times = 1);

  // The control endpoint's JSON form: {"method", "path", "times",
  // "delay_ms", "action": "none|status|drop|undecodable|trickle", "status",
  // "body", "content_type", "trickle_interval_ms", "trickle_bytes"}.
  static Fault fromJson(const json::Json& value);
};

}  // namespace quendix::local_service
