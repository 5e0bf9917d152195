#pragma once

#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "local_service/Fault.h"

namespace quendix::local_service {

// The faults in force, matched in the order they were added; a fault with
// a count is used up by the requests it hits. Thread-safe.
class FaultScript {
 public:
  // Throws quendix::Error when the path is not a valid regular expression.
  void add(Fault fault);
  void clear();
  // The first fault matching the request, with its count taken.
  std::optional<Fault> take(const std::string& method, const std::string& path);

 private:
  struct Entry {
    Fault fault;
    std::regex path;  // compiled once: requests only match
  };
  std::mutex mutex_;
  std::vector<Entry> faults_;
};

}  // namespace quendix::local_service
