#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "account/WorkspaceTargetStore.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "recording_session/RecordingSessionCenter.h"
#include "upload/jobs/UploadJob.h"
#include "upload/jobs/UploadJobEnvironment.h"

namespace quendix {

// The single owner of every upload job. Keeps the jobs in creation order,
// lets one upload at a time, picks the next waiting job of the signed-in
// account, restarts paused jobs when the network returns and signed-out
// ones when the same account signs in, and decides which cards show (at
// most three; none while a recording is live). Placing the card panels is
// the view's business: it follows `onLayout`.
//
//   auto controller = UploadCardController::make(environment);
//   auto network = controller->observeNetwork(isOnline);
//   controller->resumeStoredUploads();
//
// Main thread only, but for the stop flags, which take `stopFlagsLock_`.
class UploadCardController : public std::enable_shared_from_this<UploadCardController> {
 public:
  static constexpr int kMaximumVisibleCards = 3;
  static constexpr const char* kTimeLimitNote = "Stopped at the 60-minute limit.";
  static constexpr const char* kLowDiskNote =
      "We stopped because your disk is almost full. Your recording is saved.";

  // One job as the updater sees it.
  struct UpdateState {
    bool isRunning = false;
    bool isDone = false;
    bool hasLocalCopy = false;
    bool isAsking = false;
    bool isOnScreen = false;
    bool operator==(const UpdateState&) const = default;
  };
  // One job as the quit handling sees it.
  struct QuitState {
    bool uploads = false;
    bool isDone = false;
    bool hasLocalCopy = false;
    bool operator==(const QuitState&) const = default;
  };
  struct QuitConcern {
    enum class Kind { none, uploading, unfinishedWithoutLocalCopy };
    Kind kind = Kind::none;
    bool allHaveLocalCopies = false;
    bool operator==(const QuitConcern&) const = default;
  };

  static std::shared_ptr<UploadCardController> make(
      std::shared_ptr<const UploadJobEnvironment> environment);

  // The card's label of a recording target: the workspace, and " › " and
  // the project when there is one; nothing without a workspace name.
  static std::optional<std::string> destinationText(
      const std::optional<WorkspaceTargetStore::Target>& target);

  // --- Hand-over of recordings
  // Makes or reuses the job of the context's recording and starts it.
  void upload(const std::shared_ptr<RecordingUploadContext>& context,
              const std::filesystem::path& videoUrl,
              const std::optional<std::filesystem::path>& spokenAudioUrl,
              const std::optional<std::filesystem::path>& microphoneAudioUrl);
  // From a task: asks on the main queue and waits for the user's answer.
  bool askToUploadAndWait(const std::shared_ptr<RecordingUploadContext>& context,
                          const std::filesystem::path& videoUrl, const std::string& reason);
  // Puts a card in phase stoppedEarly and calls `answer` once the user has
  // chosen: true to upload, false when the recording was deleted.
  void askToUpload(const std::shared_ptr<RecordingUploadContext>& context,
                   const std::filesystem::path& videoUrl, const std::string& reason,
                   std::function<void(bool)> answer);
  // Makes jobs for the kept uploads of the signed-in account; idempotent.
  // A kept upload that names no account waits for the user's decision.
  void resumeStoredUploads();
  void startNextWaitingJob();

  // --- Cards
  void layoutCards();
  void hide(UploadJob& job);
  void remove(UploadJob& job);
  // Takes the job's id out of `hidden` and lays the cards out again.
  void reveal(const std::string& id);
  void showAllCards();
  void dismissFinishedCards();
  void hideAllCards();
  void setRecordingLive(bool live);

  // --- Signals
  void connectivityRestored();
  // Call only while signed in.
  void authStateChanged();
  // Follows the network flag: every change to true restarts paused jobs.
  [[nodiscard]] Subscription observeNetwork(Published<bool>& isOnline);
  // Hides every card while the session centre's phase is live.
  [[nodiscard]] Subscription observeRecording(
      Published<RecordingSessionCenter::Snapshot>& live);
  // Follows "com.quendix.authStateChanged" on the main queue while signed in.
  [[nodiscard]] Subscription observeSignIn(NotificationCenter& center);

  // --- Questions of the updater and of quitting
  UpdateState updateState(const UploadJob& job) const;
  static bool uploadsBlockUpdate(const std::vector<UpdateState>& states, bool overridePrompts);
  static QuitConcern quitConcern(const std::vector<QuitState>& states);

  // --- One-shot flags of why the next recording stopped (any thread)
  void setStoppedAtTimeLimit();
  void setStoppedForLowDisk();
  // Withdraws the low-disk note of a recording that never reached the cards.
  void clearStoppedForLowDisk();

  const std::vector<std::shared_ptr<UploadJob>>& jobs() const { return jobs_; }
  const std::set<std::string>& hidden() const { return hidden_; }
  std::shared_ptr<UploadJob> job(const std::string& id) const;
  bool isRecordingLive() const { return isRecordingLive_; }
  // The cards to show, top to bottom, after each layout.
  std::function<void(const std::vector<std::shared_ptr<UploadJob>>& visible)> onLayout;
  // Whether a job's card is on screen (the view's panel is visible).
  std::function<bool(const UploadJob& job)> isOnScreen = [](const UploadJob&) { return false; };

 private:
  explicit UploadCardController(std::shared_ptr<const UploadJobEnvironment> environment)
      : environment_(std::move(environment)) {}
  std::shared_ptr<UploadJob> makeJob(const std::string& id, UploadJob::Source source);
  bool isOtherAccount(const UploadJob& job) const { return job.belongsToOtherAccount(); }
  bool takeStopFlag(bool& flag);

  const std::shared_ptr<const UploadJobEnvironment> environment_;
  std::vector<std::shared_ptr<UploadJob>> jobs_;
  std::set<std::string> hidden_;
  bool isRecordingLive_ = false;
  std::mutex stopFlagsLock_;
  bool stoppedAtTimeLimit_ = false;  // guarded by stopFlagsLock_
  bool stoppedForLowDisk_ = false;   // guarded by stopFlagsLock_
};

}  // namespace quendix
