#include "recording_session/RecordingManagerError.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace quendix {
namespace {

using Kind = RecordingManagerError::Kind;

constexpr const char* kTryNetwork =
    "Please check your network connection and try again. If the problem persists, contact "
    "support.";
constexpr const char* kChooseAgain = "Please try selecting the window or display again.";
constexpr const char* kCouldNotFindTarget =
    "Quendix couldn’t find what to record. Choose the window or display again.";

struct Fixed {
  Kind kind;
  const char* description;
  const char* recovery;
};

// Cases without payload.
constexpr std::array<Fixed, 13> kFixed = {{
    {Kind::accessibilityPermissionDenied, "Quendix needs Accessibility permission to record.",
     "Please use a window manager that supports EWMH, with the XTEST extension, and try again."},
    {Kind::screenCapturePermissionDenied, "Quendix needs Screen Recording permission to record.",
     "Please start Quendix in an X11 session and try again."},
    {Kind::permissionDenied, "Quendix doesn’t have the permissions it needs to record.",
     "Please run setup again to see what recording needs, and try again."},
    {Kind::permissionCheckFailed, "Quendix couldn’t check the Screen Recording permission.",
     "Screen recording check failed. Please check that the X display is still reachable, then "
     "try again."},
    {Kind::screenContentUnavailable, "Quendix can’t see the screen content.",
     "Screen content cannot be accessed. This may happen if:\n"
     "• Some applications (like Chrome) are not visible in the list\n"
     "• The X display is no longer reachable\n"
     "\n"
     "To fix: Check that the X server is still running, then restart the app."},
    {Kind::alreadyRecording, "A recording is already in progress.",
     "Please stop the current recording before starting a new one."},
    {Kind::teamIdMissing, "Quendix doesn’t know which workspace to record to. Sign in again.",
     "Please make sure you are signed in with a valid team."},
    {Kind::displayIdMissing, kCouldNotFindTarget, kChooseAgain},
    {Kind::recordableSourceRectMissing, kCouldNotFindTarget, kChooseAgain},
    {Kind::viewportDimensionsMissing, kCouldNotFindTarget, kChooseAgain},
    {Kind::recorderNotInitialized,
     "The screen recorder didn’t start. Restart Quendix and try again.",
     "Please restart the application and try again."},
    {Kind::authenticationError, "Your sign-in expired. Sign in again.",
     "Please sign in again and try again."},
    {Kind::recordingIdMissing, "Quendix lost track of this recording. Start a new one.",
     "Please try starting a new recording."},
}};

// Cases with a text or error placeholder: "<opening><detail>).".
struct Placeholder {
  Kind kind;
  const char* opening;
  const char* recovery;
};

constexpr std::array<Placeholder, 12> kPlaceholders = {{
    {Kind::invalidDimensions, "The window can’t be recorded at its current size (",
     "The selected window may be minimized or hidden. Please ensure the window is visible and "
     "has a reasonable size, then try again."},
    {Kind::recordingServiceError, "Something went wrong while recording (", kTryNetwork},
    {Kind::windowFocusError, "Quendix couldn’t bring the window to the front (",
     "Please try selecting the window again or restart the application."},
    {Kind::networkError, "Quendix couldn’t reach the server (", kTryNetwork},
    {Kind::initializationFailed, "The recording couldn’t start (",
     "Please try restarting the application and ensure all required permissions are granted."},
    {Kind::screenCaptureError, "Screen capture failed (",
     "Please ensure the screen or window you're trying to record is accessible and try again."},
    {Kind::invalidConfiguration, "The recording settings aren’t valid (",
     "Please check your recording settings and try again."},
    {Kind::recordingPreparationFailed, "The recording couldn’t be prepared (", kChooseAgain},
    {Kind::recordingCompletionFailed, "The recording couldn’t be finished (",
     "The recording was captured but couldn't be processed. Please try again."},
    {Kind::microphoneCaptureFailed, "The microphone couldn’t be started (",
     "Please retry the recording. If this keeps happening, contact Quendix support and use Copy "
     "Details in this alert (or attach your logs) so we can investigate."},
    {Kind::fileOperationFailed, "Quendix couldn’t save a file (",
     "Please ensure you have enough disk space and appropriate permissions."},
    {Kind::hardwareEncoderError, "The screen recording engine hit an unexpected problem (",
     "This is usually a temporary issue. Please try restarting the recording. If the issue "
     "persists, please contact Quendix support for assistance."},
}};

const Placeholder& placeholderOf(Kind kind) {
  for (const auto& entry : kPlaceholders) {
    if (entry.kind == kind) return entry;
  }
  return kPlaceholders[0];
}

}  // namespace

RecordingManagerError::RecordingManagerError(Kind kind, std::string description,
                                             std::string recovery)
    : Error(std::move(description), std::move(recovery)), kind_(kind) {}

#define QUENDIX_DETAIL_CASE(name)                                                   \
  RecordingManagerError RecordingManagerError::name(std::string detail) {           \
    const Placeholder& p = placeholderOf(Kind::name);                               \
    RecordingManagerError error(Kind::name, p.opening + detail + ").", p.recovery); \
    error.detail_ = std::move(detail);                                              \
    return error;                                                                   \
  }
QUENDIX_DETAIL_CASE(invalidDimensions)
QUENDIX_DETAIL_CASE(networkError)
QUENDIX_DETAIL_CASE(initializationFailed)
QUENDIX_DETAIL_CASE(screenCaptureError)
QUENDIX_DETAIL_CASE(invalidConfiguration)
QUENDIX_DETAIL_CASE(recordingPreparationFailed)
QUENDIX_DETAIL_CASE(recordingCompletionFailed)
QUENDIX_DETAIL_CASE(microphoneCaptureFailed)
QUENDIX_DETAIL_CASE(fileOperationFailed)
QUENDIX_DETAIL_CASE(hardwareEncoderError)
#undef QUENDIX_DETAIL_CASE

RecordingManagerError RecordingManagerError::recordingServiceError(std::exception_ptr error) {
  const Placeholder& p = placeholderOf(Kind::recordingServiceError);
  RecordingManagerError result(Kind::recordingServiceError,
                               p.opening + localizedDescription(error) + ").", p.recovery);
  result.underlying_ = std::move(error);
  return result;
}

RecordingManagerError RecordingManagerError::windowFocusError(std::exception_ptr error) {
  const Placeholder& p = placeholderOf(Kind::windowFocusError);
  RecordingManagerError result(Kind::windowFocusError,
                               p.opening + localizedDescription(error) + ").", p.recovery);
  result.underlying_ = std::move(error);
  return result;
}

RecordingManagerError RecordingManagerError::apiError(std::exception_ptr error) {
  ErrorText wrapped = errorText(error);
  RecordingManagerError result(Kind::apiError, std::move(wrapped.description),
                               wrapped.recovery.value_or("Please try again later."));
  result.underlying_ = std::move(error);
  return result;
}

RecordingManagerError RecordingManagerError::notEnoughDiskSpace(std::int64_t freeBytes) {
  RecordingManagerError result(
      Kind::notEnoughDiskSpace,
      "Only " + formatByteCountFileStyle(freeBytes) + " free. Free up space to record.",
      "Free up disk space, then try again.");
  result.freeBytes_ = freeBytes;
  return result;
}

RecordingManagerError RecordingManagerError::make(Kind kind) {
  for (const auto& entry : kFixed) {
    if (entry.kind == kind) return RecordingManagerError(kind, entry.description, entry.recovery);
  }
  // A case with a payload asked for without one: keep its texts readable.
  switch (kind) {
    case Kind::recordingServiceError:
      return recordingServiceError(nullptr);
    case Kind::windowFocusError:
      return windowFocusError(nullptr);
    case Kind::apiError:
      return apiError(nullptr);
    case Kind::notEnoughDiskSpace:
      return notEnoughDiskSpace(0);
    default: {
      const Placeholder& p = placeholderOf(kind);
      RecordingManagerError error(kind, std::string(p.opening) + "Unknown error).", p.recovery);
      return error;
    }
  }
}

std::string_view RecordingManagerError::translatorNote() const {
  switch (kind_) {
    case Kind::invalidDimensions:
    case Kind::invalidConfiguration:
      return "Recording start error; placeholder is technical detail in English";
    case Kind::windowFocusError:
      return "Recording start error; placeholder is a system or technical description";
    case Kind::initializationFailed:
    case Kind::recordingPreparationFailed:
      return "Recording start error; placeholder is technical detail, often in English";
    case Kind::notEnoughDiskSpace:
      return "Recording start error; placeholder is a disk size such as 3 GB";
    case Kind::recordingCompletionFailed:
    case Kind::microphoneCaptureFailed:
    case Kind::fileOperationFailed:
    case Kind::hardwareEncoderError:
      return "Recording error; placeholder is technical detail in English";
    case Kind::recordingServiceError:
      return "Recording error; placeholder is a system or technical description";
    case Kind::networkError:
      return "Recording error; placeholder is a network error description";
    case Kind::screenCaptureError:
      return "Recording error; placeholder is technical detail, often in English";
    case Kind::apiError:
      return "";
    case Kind::authenticationError:
    case Kind::recordingIdMissing:
      return "Recording error";
    default:
      return "Recording start error";
  }
}

std::string formatByteCountFileStyle(std::int64_t bytes) {
  if (bytes == 0) return "Zero KB";
  const bool negative = bytes < 0;
  // Magnitude as a double is exact enough: the text shows at most 3
  // significant digits beyond the bytes range.
  const double magnitude = negative ? -static_cast<double>(bytes) : static_cast<double>(bytes);
  const std::string sign = negative ? "-" : "";
  if (magnitude < 1000) {
    const auto whole = static_cast<long long>(magnitude);
    return sign + std::to_string(whole) + (whole == 1 ? " byte" : " bytes");
  }
  static constexpr std::array<const char*, 6> kUnits = {"KB", "MB", "GB", "TB", "PB", "EB"};
  // Fraction digits grow with the unit: none for KB, one for MB, two above.
  static constexpr std::array<int, 6> kDigits = {0, 1, 2, 2, 2, 2};
  double value = magnitude / 1000;
  std::size_t unit = 0;
  while (true) {
    const double scale = std::pow(10.0, kDigits[unit]);
    const double rounded = std::round(value * scale) / scale;
    if (rounded >= 1000 && unit + 1 < kUnits.size()) {
      value /= 1000;
      ++unit;
      continue;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", kDigits[unit], rounded);
    std::string number(text);
    if (number.find('.') != std::string::npos) {
      while (number.back() == '0') number.pop_back();
      if (number.back() == '.') number.pop_back();
    }
    return sign + number + " " + kUnits[unit];
  }
}

}  // namespace quendix
