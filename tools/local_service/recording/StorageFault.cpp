#include "local_service/recording/StorageFault.h"

namespace quendix::local_service {

StorageFault StorageFault::status(int code, std::string body) {
  StorageFault fault;
  fault.action = Action::status;
  fault.statusCode = code;
  fault.body = std::move(body);
  return fault;
}

StorageFault StorageFault::reset() {
  StorageFault fault;
  fault.action = Action::reset;
  return fault;
}

StorageFault StorageFault::stall(std::chrono::milliseconds delay) {
  StorageFault fault;
  fault.action = Action::stall;
  fault.delay = delay;
  return fault;
}

StorageFault StorageFault::missingEtag() {
  StorageFault fault;
  fault.action = Action::missingEtag;
  return fault;
}

StorageFault& StorageFault::forPart(std::int64_t number) {
  target = Target::part;
  partNumber = number;
  return *this;
}

StorageFault& StorageFault::forParts() {
  target = Target::part;
  return *this;
}

StorageFault& StorageFault::forFiles() {
  target = Target::file;
  return *this;
}

StorageFault& StorageFault::forKey(std::string pattern) {
  keyPattern = std::move(pattern);
  return *this;
}

StorageFault& StorageFault::times(int count) {
  remaining = count;
  return *this;
}

}  // namespace quendix::local_service
