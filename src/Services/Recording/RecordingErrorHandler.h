#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendix {

class RecordingResourceManager;
class RecordingSession;
class RecordingSessionCenter;
class RecordingState;

// Turns any error of a recording into one recording error, logs it with
// enough detail to diagnose it later, resets the recording state when the
// error belongs to the recording that is still current, and shows it.
class RecordingErrorHandler {
 public:
  // The on-screen side of an error; every member runs on the main thread
  // and may be empty (`missing()` names those left so).
  struct Presenter {
    // Clears the window highlight and cancels an active area selection.
    std::function<void()> clearTargetSelection;
    std::function<void()> closeCountdown;
    // The service refused a recording in this workspace.
    std::function<void(const std::string& message)> showWorkspaceForbidden;
    std::function<void(const std::string& description, const std::string& details)> showStartError;

    std::vector<std::string> missing() const;
  };

  struct Neighbours {
    std::function<RecordingState&()> state;
    std::function<RecordingSessionCenter&()> sessions;
    std::function<RecordingResourceManager&()> resources;
    Presenter presenter;
  };

  explicit RecordingErrorHandler(Neighbours neighbours);

  // Any thread; the presentation runs on the main thread (at once when
  // already there). `file` is the caller's source path, of which only the
  // last component is shown.
  void showError(std::exception_ptr error, std::string_view file, int line);

  // What a failed start's "Copy details" holds: the error, where it was met
  // ("File.cpp:123") and its recovery, one to a line.
  static std::string startErrorDetails(const std::string& description, const std::string& at,
                                       const std::optional<std::string>& recovery);
  // Resets only when `session` is the current one, or when there is none
  // and none was given.
  void resetRecordingState(const std::shared_ptr<RecordingSession>& session);

 private:
  Neighbours neighbours_;
};

}  // namespace quendix
