#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Error.h"

namespace quendix {

// The error of the recording orchestration: everything that can stop a
// recording from starting, running or finishing reaches the user as one of
// these cases. `errorDescription()` is the alert's message and
// `recoverySuggestion()` its second line; both are always present.
//
//   throw RecordingManagerError::notEnoughDiskSpace(2'500'000'000);
//   // "Only 2.5 GB free. Free up space to record."
//
// Service errors are wrapped once, as `apiError`, by the recording API
// manager; errors of other components are wrapped by the callers. The
// wrapped error of `recordingServiceError`, `windowFocusError` and
// `apiError` stays reachable through `underlyingError()`.
// Value type; thread-safe to copy.
class RecordingManagerError : public Error {
 public:
  enum class Kind {
    // With a payload.
    invalidDimensions,
    recordingServiceError,
    windowFocusError,
    networkError,
    initializationFailed,
    screenCaptureError,
    invalidConfiguration,
    recordingPreparationFailed,
    recordingCompletionFailed,
    microphoneCaptureFailed,
    fileOperationFailed,
    hardwareEncoderError,
    apiError,
    notEnoughDiskSpace,
    // Without.
    accessibilityPermissionDenied,
    screenCapturePermissionDenied,
    permissionDenied,
    permissionCheckFailed,
    screenContentUnavailable,
    alreadyRecording,
    teamIdMissing,
    displayIdMissing,
    recordableSourceRectMissing,
    viewportDimensionsMissing,
    recorderNotInitialized,
    authenticationError,
    recordingIdMissing,
  };

  // Cases with a text detail (a technical description in English).
  static RecordingManagerError invalidDimensions(std::string detail);
  static RecordingManagerError networkError(std::string detail);
  static RecordingManagerError initializationFailed(std::string detail);
  static RecordingManagerError screenCaptureError(std::string detail);
  static RecordingManagerError invalidConfiguration(std::string detail);
  static RecordingManagerError recordingPreparationFailed(std::string detail);
  static RecordingManagerError recordingCompletionFailed(std::string detail);
  static RecordingManagerError microphoneCaptureFailed(std::string detail);
  static RecordingManagerError fileOperationFailed(std::string detail);
  static RecordingManagerError hardwareEncoderError(std::string detail);
  // Cases around another error. A quendix::Error gives its description (and,
  // for apiError, its recovery suggestion); another std::exception its
  // what(); anything else "Unknown error".
  static RecordingManagerError recordingServiceError(std::exception_ptr error);
  static RecordingManagerError windowFocusError(std::exception_ptr error);
  static RecordingManagerError apiError(std::exception_ptr error);
  // Free bytes of the temporary folder's volume.
  static RecordingManagerError notEnoughDiskSpace(std::int64_t freeBytes);
  // Any case without payload.
  static RecordingManagerError make(Kind kind);

  Kind kind() const { return kind_; }
  // The text payload of the detail cases.
  const std::optional<std::string>& detail() const { return detail_; }
  std::optional<std::int64_t> freeBytes() const { return freeBytes_; }
  std::exception_ptr underlyingError() const { return underlying_; }

  // The note for translators of the description ("Recording start error",
  // ...); empty for apiError, whose text is the service's.
  std::string_view translatorNote() const;

 private:
  RecordingManagerError(Kind kind, std::string description, std::string recovery);

  Kind kind_;
  std::optional<std::string> detail_;
  std::optional<std::int64_t> freeBytes_;
  std::exception_ptr underlying_;
};

// A byte count the way the file-size style of the desktop shows it: decimal
// units, "Zero KB", "1 byte", "999 bytes", "12 KB", "1.5 MB", "2.25 GB".
std::string formatByteCountFileStyle(std::int64_t bytes);

}  // namespace quendix
