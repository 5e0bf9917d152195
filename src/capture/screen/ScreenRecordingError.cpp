#include "capture/screen/ScreenRecordingError.h"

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
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ScreenRecordingError& e) {
    return e.debugDescription();
  } catch (...) {
  }
  return localizedDescription(error);
}

}  // namespace quendix
