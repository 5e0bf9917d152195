#include "capture/screen/ScreenRecordingError.h"

#include "foundation/Error.h"
#include "logging/Logger.h"

namespace quendix {
namespace {

std::string genericDescription() {
  return std::string("The operation couldn\u2019t be completed. (") +
         ScreenRecordingError::kDomain + " error " + std::to_string(ScreenRecordingError::kCode) +
         ".)";
}

}  // namespace

ScreenRecordingError::ScreenRecordingError(std::string debugDescription)
    : Error(genericDescription()), debugDescription_(std::move(debugDescription)) {
  Logger::error(debugDescription_);
}

std::string errorMessage(const std::exception_ptr& error) {
  if (const auto e = errorOf<ScreenRecordingError>(error)) return e->debugDescription();
  return localizedDescription(error);
}

}  // namespace quendix
