#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quendix::local_service {

// A scripted misbehaviour of the local storage for the PUTs that match it,
// used up one request at a time.
//
//   StorageFault::status(500).forPart(3).times(4)     // part 3 fails 4 times
//   StorageFault::reset().forFiles()                  // a file PUT loses its connection
//   StorageFault::stall(std::chrono::seconds(2))      // the next PUT answers late
//   StorageFault::missingEtag().forPart(2)            // 200 without an ETag
//
// The body of a matching request is always read whole first; then the
// action: `status` answers that status (the bytes are not kept), `reset`
// sends the answer's head and closes the connection (the bytes are not
// kept), `stall` holds the answer back for `delay` before it is handled as
// usual, `missingEtag` keeps the bytes and answers 200 without an ETag.
struct StorageFault {
  enum class Action { status, reset, stall, missingEtag };
  enum class Target { any, part, file };

  Action action = Action::status;
  Target target = Target::any;
  std::optional<std::int64_t> partNumber;  // parts only; any part when absent
  std::string keyPattern = ".*";           // a regular expression over the whole key
  int remaining = 1;                       // requests it hits; -1 for all of them
  int statusCode = 500;
  std::string body = "InternalError";
  std::chrono::milliseconds delay{0};

  static StorageFault status(int code, std::string body = "InternalError");
  static StorageFault reset();
  static StorageFault stall(std::chrono::milliseconds delay);
  static StorageFault missingEtag();

  StorageFault& forPart(std::int64_t number);
  StorageFault& forParts();
  StorageFault& forFiles();
  StorageFault& forKey(std::string pattern);
  StorageFault& times(int count);
};

}  // namespace quendix::local_service
