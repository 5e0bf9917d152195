#include "local_service/FaultScript.h"

#include "foundation/Error.h"

namespace quendix::local_service {

void FaultScript::add(Fault fault) {
  std::regex path;
  try {
    path = std::regex(fault.path);
  } catch (const std::regex_error&) {
    throw Error("The fault's path \"" + fault.path + "\" is not a valid regular expression.");
  }
  std::lock_guard lock(mutex_);
  faults_.push_back({std::move(fault), std::move(path)});
}

void FaultScript::clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::optional<Fault> FaultScript::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    Fault& fault = it->fault;
    if (fault.method != "*" && fault.method != method) continue;
    if (!std::regex_match(path, it->path)) continue;
    Fault hit = fault;
    if (fault.times > 0 && --fault.times == 0) faults_.erase(it);
    return hit;
  }
  return std::nullopt;
}

}  // namespace quendix::local_service
