#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/DispatchTimer.h"

namespace quendix {

class RecordingSessionCenter;

// The service accepts recordings of at most 60 minutes. The monitor reads
// the live recording's recorded time once a second, warns on the recording
// bar at 55:00 and, at 59:55, stops the recording and hands it to the
// upload. Screen and device recordings alike; the thresholds apply per take
// (a restart begins a new take at 0).
//
// Threads: all state lives on the main queue. `start` and `resetForNewTake`
// may be called from any thread and hop there; the 1 s timer runs there.
// The monitor holds no lock.
class RecordingTimeLimitMonitor {
 public:
  // What the monitor asks of the recorders, the recording bar, the upload
  // cards, the accessibility announcer and the recording manager. Called on
  // the main queue only.
  class Environment {
   public:
    virtual ~Environment() = default;
    // Recorded seconds of the screen recorder, when one exists.
    virtual std::optional<double> screenRecorderDuration() = 0;
    // Recorded seconds of a running device recording, read on its capture
    // queue, when one runs.
    virtual std::optional<double> deviceRecorderDuration() = 0;
    // The bar shows a stop, restart or delete in progress.
    virtual bool isBarOperationInProgress() = 0;
    // Shows the recording bar even when the user hid it.
    virtual void showRecordingBar() = 0;
    // Sets (or, with nothing, clears) the bar's notice.
    virtual void setBarNotice(std::optional<std::string> title, std::string detail) = 0;
    // The upload cards' one-shot "stopped at the time limit" flag.
    virtual void markStoppedAtTimeLimit() = 0;
    virtual void announceForScreenReader(const std::string& text, bool highPriority) = 0;
    // Starts stop-and-upload of the recording in a task of its own; returns
    // at once.
    virtual void completeRecording() = 0;
  };

  // Show the warning at 55:00 of recorded time.
  static constexpr double kWarningSeconds = 3300;
  // Stop at 59:55, not 60:00: the stop, the last fragment and the upload's
  // own rounding must all land inside the service's limit.
  static constexpr double kStopSeconds = 3595;
  static constexpr const char* kWarningTitle =
      "5 minutes left. Recording stops and uploads at 60:00.";
  static constexpr const char* kStoppedAnnouncement = "Recording stopped";

  // Over the program's session centre and the environment it shows and stops
  // through; both are required.
  RecordingTimeLimitMonitor(std::shared_ptr<RecordingSessionCenter> sessions,
                            std::shared_ptr<Environment> environment);
  ~RecordingTimeLimitMonitor();
  RecordingTimeLimitMonitor(const RecordingTimeLimitMonitor&) = delete;
  RecordingTimeLimitMonitor& operator=(const RecordingTimeLimitMonitor&) = delete;

  // Capture went live: replaces any running timer and starts a fresh one.
  void start();
  // A restart succeeded: forget the warning and the stop and clear the
  // notice; the timer keeps running.
  void resetForNewTake();
  // The recorded time of the live recording: the screen recorder's, else
  // the device recorder's, else the live session's clock, else 0.
  // Main queue.
  double recordedSeconds();
  // Main queue. Whether the timer runs (for tests and diagnostics).
  bool isRunning() const { return timer_ != nullptr; }

 private:
  void startTimer();
  void tick();
  void stopTimer();

  std::shared_ptr<RecordingSessionCenter> sessions_;
  std::shared_ptr<Environment> environment_;
  // Main queue only.
  std::unique_ptr<DispatchTimer> timer_;
  bool didWarn_ = false;
  bool didStop_ = false;
  // Blocks posted to the main queue hold this weakly and do nothing once the
  // monitor is gone.
  std::shared_ptr<RecordingTimeLimitMonitor*> alive_;
};

}  // namespace quendix
