#pragma once

#include <string>

#include "foundation/Error.h"

namespace quendix {

// A file of event records or segments that cannot be read: not JSON, not an
// array, or a record with a required key missing or a value of the wrong
// type. One bad record fails the whole file. The description names the
// record and the key.
class EventJsonError : public Error {
 public:
  explicit EventJsonError(std::string detail);
};

}  // namespace quendix
