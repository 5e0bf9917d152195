#include <gtest/gtest.h>

#include <stdexcept>

#include "recording_session/RecordingManagerError.h"

namespace quendix {
namespace {

using Kind = RecordingManagerError::Kind;

struct TextCase {
  RecordingManagerError error;
  const char* description;
  const char* recovery;
};

const char* const kNetworkRecovery =
    "Please check your network connection and try again. If the problem persists, contact support.";
const char* const kChooseAgain = "Please try selecting the window or display again.";
const char* const kFindTarget =
    "Quendix couldn’t find what to record. Choose the window or display again.";

TEST(RecordingManagerErrorTest, EveryCaseHasItsDescriptionAndRecoverySuggestion) {
  const auto wrapped = std::make_exception_ptr(Error("The operation couldn’t be completed."));
  const TextCase cases[] = {
      {RecordingManagerError::invalidDimensions("0x0"),
       "The window can’t be recorded at its current size (0x0).",
       "The selected window may be minimized or hidden. Please ensure the window is visible and "
       "has a reasonable size, then try again."},
      {RecordingManagerError::recordingServiceError(wrapped),
       "Something went wrong while recording (The operation couldn’t be completed.).",
       kNetworkRecovery},
      {RecordingManagerError::windowFocusError(wrapped),
       "Quendix couldn’t bring the window to the front (The operation couldn’t be completed.).",
       "Please try selecting the window again or restart the application."},
      {RecordingManagerError::networkError("offline"),
       "Quendix couldn’t reach the server (offline).", kNetworkRecovery},
      {RecordingManagerError::initializationFailed("x"), "The recording couldn’t start (x).",
       "Please try restarting the application and ensure all required permissions are granted."},
      {RecordingManagerError::screenCaptureError("x"), "Screen capture failed (x).",
       "Please ensure the screen or window you're trying to record is accessible and try again."},
      {RecordingManagerError::invalidConfiguration("x"), "The recording settings aren’t valid (x).",
       "Please check your recording settings and try again."},
      {RecordingManagerError::recordingPreparationFailed("Failed to focus window: gone"),
       "The recording couldn’t be prepared (Failed to focus window: gone).", kChooseAgain},
      {RecordingManagerError::recordingCompletionFailed("x"),
       "The recording couldn’t be finished (x).",
       "The recording was captured but couldn't be processed. Please try again."},
      {RecordingManagerError::microphoneCaptureFailed("Microphone capture failed while arming"),
       "The microphone couldn’t be started (Microphone capture failed while arming).",
       "Please retry the recording. If this keeps happening, contact Quendix support and use Copy "
       "Details in this alert (or attach your logs) so we can investigate."},
      {RecordingManagerError::fileOperationFailed("x"), "Quendix couldn’t save a file (x).",
       "Please ensure you have enough disk space and appropriate permissions."},
      {RecordingManagerError::hardwareEncoderError("x"),
       "The screen recording engine hit an unexpected problem (x).",
       "This is usually a temporary issue. Please try restarting the recording. If the issue "
       "persists, please contact Quendix support for assistance."},
      {RecordingManagerError::notEnoughDiskSpace(3'000'000'000),
       "Only 3 GB free. Free up space to record.", "Free up disk space, then try again."},
      {RecordingManagerError::make(Kind::accessibilityPermissionDenied),
       "Quendix needs Accessibility permission to record.",
       "Please use a window manager that supports EWMH, with the XTEST extension, and try again."},
      {RecordingManagerError::make(Kind::screenCapturePermissionDenied),
       "Quendix needs Screen Recording permission to record.",
       "Please start Quendix in an X11 session and try again."},
      {RecordingManagerError::make(Kind::permissionDenied),
       "Quendix doesn’t have the permissions it needs to record.",
       "Please run setup again to see what recording needs, and try again."},
      {RecordingManagerError::make(Kind::permissionCheckFailed),
       "Quendix couldn’t check the Screen Recording permission.",
       "Screen recording check failed. Please check that the X display is still reachable, then "
       "try again."},
      {RecordingManagerError::make(Kind::screenContentUnavailable),
       "Quendix can’t see the screen content.",
       "Screen content cannot be accessed. This may happen if:\n"
       "• Some applications (like Chrome) are not visible in the list\n"
       "• The X display is no longer reachable\n\n"
       "To fix: Check that the X server is still running, then restart the app."},
      {RecordingManagerError::make(Kind::alreadyRecording), "A recording is already in progress.",
       "Please stop the current recording before starting a new one."},
      {RecordingManagerError::make(Kind::teamIdMissing),
       "Quendix doesn’t know which workspace to record to. Sign in again.",
       "Please make sure you are signed in with a valid team."},
      {RecordingManagerError::make(Kind::displayIdMissing), kFindTarget, kChooseAgain},
      {RecordingManagerError::make(Kind::recordableSourceRectMissing), kFindTarget, kChooseAgain},
      {RecordingManagerError::make(Kind::viewportDimensionsMissing), kFindTarget, kChooseAgain},
      {RecordingManagerError::make(Kind::recorderNotInitialized),
       "The screen recorder didn’t start. Restart Quendix and try again.",
       "Please restart the application and try again."},
      {RecordingManagerError::make(Kind::authenticationError),
       "Your sign-in expired. Sign in again.", "Please sign in again and try again."},
      {RecordingManagerError::make(Kind::recordingIdMissing),
       "Quendix lost track of this recording. Start a new one.",
       "Please try starting a new recording."},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.error.errorDescription(), c.description);
    EXPECT_EQ(std::string(c.error.what()), c.description);
    EXPECT_EQ(c.error.recoverySuggestion(), std::optional<std::string>(c.recovery));
    EXPECT_FALSE(c.error.translatorNote().empty());
  }
}

TEST(RecordingManagerErrorTest, ApiErrorShowsTheServiceTextsWithAFallbackSuggestion) {
  auto withSuggestion = RecordingManagerError::apiError(
      std::make_exception_ptr(Error("Your workspace is read-only.", "Ask an admin for access.")));
  EXPECT_EQ(withSuggestion.errorDescription(), "Your workspace is read-only.");
  EXPECT_EQ(withSuggestion.recoverySuggestion(), "Ask an admin for access.");

  auto without = RecordingManagerError::apiError(std::make_exception_ptr(Error("Server error")));
  EXPECT_EQ(without.errorDescription(), "Server error");
  EXPECT_EQ(without.recoverySuggestion(), "Please try again later.");

  // The wrapped error stays reachable for callers that tell service errors apart.
  try {
    std::rethrow_exception(without.underlyingError());
  } catch (const Error& e) {
    EXPECT_EQ(e.errorDescription(), "Server error");
  }
}

TEST(RecordingManagerErrorTest, WrappedErrorsShowTheirTextNotTheirType) {
  auto plain = RecordingManagerError::windowFocusError(
      std::make_exception_ptr(std::runtime_error("window 0x2a is gone")));
  EXPECT_EQ(plain.errorDescription(),
            "Quendix couldn’t bring the window to the front (window 0x2a is gone).");
  auto unknown = RecordingManagerError::recordingServiceError(std::make_exception_ptr(42));
  EXPECT_EQ(unknown.errorDescription(), "Something went wrong while recording (Unknown error).");
  EXPECT_EQ(RecordingManagerError::initializationFailed("boom").detail(), "boom");
  EXPECT_EQ(RecordingManagerError::notEnoughDiskSpace(999'999'999).freeBytes(), 999'999'999);
}

TEST(RecordingManagerErrorTest, DiskSizesUseDecimalUnitsWithGrowingPrecision) {
  const std::pair<std::int64_t, const char*> table[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1'000, "1 KB"},
      {1'499, "1 KB"},
      {1'500, "2 KB"},
      {999'499, "999 KB"},
      {999'999, "1 MB"},
      {1'260'000, "1.3 MB"},
      {123'456'789, "123.5 MB"},
      {999'999'999, "1 GB"},
      {2'500'000'000, "2.5 GB"},
      {1'234'567'890, "1.23 GB"},
      {3'000'000'000, "3 GB"},
      {1'500'000'000'000, "1.5 TB"},
  };
  for (const auto& [bytes, text] : table) {
    EXPECT_EQ(formatByteCountFileStyle(bytes), text) << bytes;
  }
  EXPECT_EQ(RecordingManagerError::notEnoughDiskSpace(999'999'999).errorDescription(),
            "Only 1 GB free. Free up space to record.");
}

TEST(RecordingManagerErrorTest, TranslatorNotesTellStartErrorsFromRecordingErrors) {
  EXPECT_EQ(RecordingManagerError::make(Kind::alreadyRecording).translatorNote(),
            "Recording start error");
  EXPECT_EQ(RecordingManagerError::make(Kind::recordingIdMissing).translatorNote(),
            "Recording error");
  EXPECT_EQ(RecordingManagerError::notEnoughDiskSpace(1).translatorNote(),
            "Recording start error; placeholder is a disk size such as 3 GB");
  EXPECT_EQ(RecordingManagerError::networkError("x").translatorNote(),
            "Recording error; placeholder is a network error description");
}

}  // namespace
}  // namespace quendix
