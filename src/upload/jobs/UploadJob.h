#pragma once

#include <array>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "foundation/Clock.h"
#include "upload/jobs/UploadCardModel.h"
#include "upload/jobs/UploadJobEnvironment.h"
#include "upload/pending/PendingUploadEntry.h"
#include "upload/pending/RecordingUploadContext.h"

namespace quendix {

class UploadCardController;

// The upload of one recording and the state behind its card. An attempt
// keeps a local copy, runs the completion and ends in success, a pause
// with an automatic retry (30, 60, 120, 300, then every 600 s; a success
// starts the count again) or a failure that waits for the user. At most
// one job of the controller runs at a time.
//
//   auto job = UploadJob::make("rec-1", UploadJob::Session{context, video}, environment);
//   job->setController(controller);
//   job->start();
//
// Main thread only. An attempt's blocking steps run on a task of their own
// and hop back to the main queue for every change of the job; delayed work
// (retry, removal after success, the copied mark) holds the job weakly.
class UploadJob : public std::enable_shared_from_this<UploadJob> {
 public:
  using Path = std::filesystem::path;
  using OptionalPath = std::optional<std::filesystem::path>;

  // A recording that has just stopped.
  struct Session {
    std::shared_ptr<RecordingUploadContext> context;
    Path videoUrl;
    OptionalPath spokenAudioUrl;
    OptionalPath microphoneAudioUrl;
  };
  // An unfinished upload kept on disk.
  struct Stored {
    PendingUploadEntry entry;
  };
  using Source = std::variant<Session, Stored>;

  // Which files and context an attempt used; for diagnostics and tests.
  enum class Route { sessionFiles, renewedTargets, storedCopy };

  static constexpr std::array<std::chrono::seconds, 5> kRetryDelays{
      std::chrono::seconds(30), std::chrono::seconds(60), std::chrono::seconds(120),
      std::chrono::seconds(300), std::chrono::seconds(600)};
  // Below this many bytes a second, a stretch of upload counts as slow;
  // the card says so once the stretch lasts longer than kSlowForCard.
  static constexpr double kSlowBytesPerSecond = 204'800;
  static constexpr std::chrono::seconds kSlowForCard{30};
  // Early estimates swing wildly; none is shown before both limits.
  static constexpr double kTimeLeftMinimumProgress = 0.08;
  static constexpr std::chrono::seconds kTimeLeftMinimumElapsed{5};
  static constexpr std::chrono::milliseconds kRemoveAfterOpened{2000};
  static constexpr std::chrono::milliseconds kRemoveAfterDone{4000};
  static constexpr std::chrono::milliseconds kLinkCopiedFor{2500};

  // Card texts.
  static constexpr const char* kWaitingCaption = "It uploads when the current upload finishes.";
  static constexpr const char* kNoFilesText = "Quendix couldn\u2019t find this recording\u2019s files.";
  static constexpr const char* kSignInRefusedText = "Quendix couldn\u2019t confirm your sign-in.";
  static constexpr const char* kUnreachableText =
      "We couldn\u2019t reach Quendix. We\u2019ll try again soon.";
  static constexpr const char* kOfflineText =
      "You seem to be offline. We\u2019ll try again when you\u2019re back online.";
  static constexpr const char* kUploadsChangedNotification =
      "com.quendix.recordingui.uploadsChanged";

  static std::shared_ptr<UploadJob> make(std::string id, Source source,
                                         std::shared_ptr<const UploadJobEnvironment> environment);
  UploadJob(const UploadJob&) = delete;
  UploadJob& operator=(const UploadJob&) = delete;
  ~UploadJob();

  void setController(const std::shared_ptr<UploadCardController>& controller);
  void setSource(Source source) { source_ = std::move(source); }

  // Starts an attempt when no other job runs; else the card waits.
  void start();
  // Cancels the scheduled retry and starts.
  void retryNow();
  void updateProgress(double value);
  void updateSpeed(const std::string& text);
  // The estimate of the remaining time, or nothing yet.
  std::optional<std::string> timeLeftText() const;
  // Both user ids known, non-empty and different.
  bool belongsToOtherAccount() const;
  // The recording's page in the web editor, built from the team id.
  std::optional<std::string> editorURL() const;

  // Card actions.
  void primaryAction();
  void openEditor();
  // `opened` follows with whether the desktop took the page; false and no
  // call without a trusted link.
  bool openEditor(std::function<void(bool opened)> opened);
  void copyLink();
  void showFiles();
  void copyDetails();
  void deleteRecording();

  // A question whether to upload a recording that stopped early; answered
  // at most once by the primary action (true) or delete (false).
  void setDecision(std::function<void(bool)> decision) { decision_ = std::move(decision); }
  bool hasDecision() const { return static_cast<bool>(decision_); }

  const std::string& id() const { return id_; }
  const Source& source() const { return source_; }
  UploadCardModel& card() { return card_; }
  const UploadCardModel& card() const { return card_; }
  bool isRunning() const { return isRunning_; }
  int attempts() const { return attempts_; }
  int retryCount() const { return retryCount_; }
  bool failedSignedIn() const { return failedSignedIn_; }
  bool hasScheduledRetry() const { return static_cast<bool>(retryWork_); }
  const std::optional<std::string>& teamId() const { return teamId_; }
  const std::optional<std::string>& editURL() const { return editURL_; }
  const std::exception_ptr& lastError() const { return lastError_; }
  std::optional<Route> lastRoute() const { return lastRoute_; }
  const std::string& baseTitle() const { return baseTitle_; }
  const std::string& shortName() const { return shortName_; }
  std::optional<int> durationSeconds() const { return durationSeconds_; }
  // The user id of the recording (manifest or context).
  std::optional<std::string> recordingUserId() const;
  std::function<void()> onLayoutChange = [] {};

 private:
  // A delayed block that can be called off.
  struct WorkItem {
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    void cancel() const { *cancelled = true; }
  };
  struct AttemptFiles {
    std::shared_ptr<RecordingUploadContext> context;
    Path videoUrl;
    OptionalPath spokenAudioUrl;
    OptionalPath microphoneAudioUrl;
  };

  UploadJob(std::string id, Source source, std::shared_ptr<const UploadJobEnvironment> environment);
  void bindCardActions();
  void loadTitle();
  void run();
  void runAttempt(Source source, int attempts,
                  const std::shared_ptr<RecordingUploadContext>& previous);
  void finishSucceeded();
  void finishFailed(const std::exception_ptr& error, std::optional<std::string> message);
  void scheduleRetry();
  void postUploadsChanged() const;
  std::optional<PendingUploadEntry> storedEntry() const;  // blocking
  WorkItem after(Clock::Duration delay, std::function<void(UploadJob&)> block);
  std::shared_ptr<UploadCardController> controller() const { return controller_.lock(); }

  const std::string id_;
  Source source_;
  const std::shared_ptr<const UploadJobEnvironment> environment_;
  UploadCardModel card_;
  std::weak_ptr<UploadCardController> controller_;
  std::function<void(bool)> decision_;
  bool isRunning_ = false;
  std::shared_ptr<RecordingUploadContext> context_;
  int attempts_ = 0;
  double progress_ = 0;
  std::optional<std::string> teamId_;
  std::optional<std::string> editURL_;
  std::exception_ptr lastError_;
  int retryCount_ = 0;
  bool failedSignedIn_ = false;
  std::optional<WorkItem> retryWork_;
  Clock::TimePoint startedAt_;
  std::optional<Clock::TimePoint> slowSince_;
  int announcedQuarter_ = 0;
  std::optional<WorkItem> copyResetWork_;
  std::optional<int> durationSeconds_;
  std::string baseTitle_;
  std::string shortName_;
  std::optional<Route> lastRoute_;
};

// The editor address of the service when it may be opened or copied:
// https on the web base's host, without user or password (http on a
// loopback web base in a developer build). Nothing otherwise.
std::optional<std::string> trustedEditorURL(const std::optional<std::string>& text,
                                            const std::string& webBase);

}  // namespace quendix
