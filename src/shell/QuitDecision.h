#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording_session/RecordingSession.h"
#include "recording_session/RecordingState.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/jobs/UploadCardModel.h"

namespace quendix {

// Whether the program may quit now, and what it releases when it does.
// Every quit request (the menu's and Ctrl+Q, SIGTERM and SIGINT, the session
// manager, a relaunch) goes through `requestQuit`: a recording being
// finished is waited for, a running one is stopped and uploaded first if
// the user agrees, an upload in progress or a recording that would be lost
// makes the program ask. The answer is never "later": a quit that waits is
// refused and requested again once the wait is over, with `quitConfirmed`
// set so that the second request is granted.
//
// Main thread only. The completion of a recording runs where `Ports`
// puts it and reports back on the main queue; the wait polls every 200 ms
// on `Clock::current()`.
class QuitDecision {
 public:
  enum class Reply { terminateNow, cancel };

  // One upload job as the quit decision reads it.
  struct Job {
    std::string id;
    bool isRunning = false;
    UploadCardModel::Phase::Kind phase = UploadCardModel::Phase::Kind::uploading;
  };

  struct Ports {
    std::function<RecordingState::LifecycleState()> lifecycle;
    std::function<std::vector<Job>()> jobs;
    // The pending-upload store's root; none when it cannot be had.
    std::function<std::optional<std::filesystem::path>()> pendingRoot;
    // A non-modal question; `action` runs only on the action button.
    std::function<void(const std::string& title, const std::string& message,
                       const std::string& safeTitle, const std::string& actionTitle,
                       std::function<void()> action)>
        ask;
    // The session centre's live session, or null.
    std::function<std::shared_ptr<RecordingSession>()> liveSession;
    // Stops and uploads the live recording away from the main thread, then
    // calls `done` on the main queue.
    std::function<void(std::function<void()> done)> completeRecording;
    // Ends the event loop; called once, after the will-terminate steps.
    std::function<void()> exit;
    // Will-terminate: the recording's sleep assertions, the status item.
    std::function<void()> forceDisableProtections;
    std::function<void()> removeStatusItem;
    // Starts a new instance of `program` once this process has ended;
    // returns whether the helper started.
    std::function<bool(const std::string& program)> startRelaunch;

    // The names of the members left unset: a program gives every one.
    std::vector<std::string> missing() const;
  };

  static constexpr auto kPollInterval = std::chrono::milliseconds(200);

  explicit QuitDecision(Ports ports);
  ~QuitDecision();
  QuitDecision(const QuitDecision&) = delete;
  QuitDecision& operator=(const QuitDecision&) = delete;

  // A quit request: decides, and when the answer is "now" runs the
  // will-terminate steps and ends the loop.
  void requestQuit();
  Reply terminateReply();
  // Sets `quitConfirmed` and requests the quit again.
  void confirmQuit();
  // Polls until the live recording has left the recording phases, then
  // calls `then`. Starts one completion per session; a completion that
  // leaves its session still recording ends the wait without `then`.
  void waitForRecordingToStop(std::function<void()> then);
  void willTerminate();

  // A relaunch: `program` starts again once this process has ended. It is
  // started from the will-terminate step, so a quit that is refused (a
  // question answered with its safe button) drops it.
  void requestRelaunch(std::string program);
  bool hasPendingRelaunch() const { return relaunchProgram_.has_value(); }

  bool quitConfirmed() const { return quitConfirmed_; }
  bool isWaiting() const { return waiting_; }

  // One state per job, in job order: whether it uploads, is done, and has
  // a manifest under `root` (ids with "/" and ".." sanitised).
  static std::vector<UploadCardController::QuitState> quitStates(
      const std::vector<Job>& jobs, const std::optional<std::filesystem::path>& root);

 private:
  void ask(const std::string& title, const std::string& message, const std::string& safeTitle,
           const std::string& actionTitle, std::function<void()> action);
  void poll();

  Ports ports_;
  bool quitConfirmed_ = false;
  bool terminated_ = false;
  bool waiting_ = false;
  std::vector<std::function<void()>> afterWait_;
  std::weak_ptr<RecordingSession> completing_;
  bool completionRunning_ = false;
  std::optional<std::string> relaunchProgram_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quendix
