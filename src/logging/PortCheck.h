#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quendix {

// Names the required ports of a record the program left unset, so that a
// missing wire shows up at start and in a test instead of as a menu item or
// a step that silently does nothing.
class PortCheck {
 public:
  template <typename Port>
  PortCheck& require(const Port& port, const char* name) {
    if (!port) missing_.emplace_back(name);
    return *this;
  }
  std::vector<std::string> missing() const { return missing_; }

 private:
  std::vector<std::string> missing_;
};

// A debug build logs the unset ports of `record` as a warning; a release
// build says nothing (the test over the program's records is the guard).
void reportMissingPorts(std::string_view record, const std::vector<std::string>& missing);

}  // namespace quendix
