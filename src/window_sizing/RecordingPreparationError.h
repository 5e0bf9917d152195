#pragma once

#include <string>

#include "foundation/Error.h"

namespace quendix {

// Why a window could not be prepared for a recording; the description is
// shown by the recording start.
class RecordingPreparationError : public Error {
 public:
  enum class Kind {
    resizingFailed,
    permissionDenied,
    windowNotFound,
    windowFocusFailed,
    applicationActivationFailed,
    invalidWindowState,
  };

  explicit RecordingPreparationError(Kind kind, const std::string& detail = {});
  Kind kind() const { return kind_; }

 private:
  static std::string describe(Kind kind, const std::string& detail);
  Kind kind_;
};

}  // namespace quendix
