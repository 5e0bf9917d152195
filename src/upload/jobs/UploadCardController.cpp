#include "upload/jobs/UploadCardController.h"

#include <algorithm>

#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Task.h"

namespace quendix {

namespace {

using Kind = UploadCardModel::Phase::Kind;

}  // namespace

std::shared_ptr<UploadCardController> UploadCardController::make(
    std::shared_ptr<const UploadJobEnvironment> environment) {
  return std::shared_ptr<UploadCardController>(new UploadCardController(std::move(environment)));
}

std::optional<std::string> UploadCardController::destinationText(
    const std::optional<WorkspaceTargetStore::Target>& target) {
  if (!target || !target->teamName) return std::nullopt;
  if (!target->projectName) return *target->teamName;
  return *target->teamName + " \u203A " + *target->projectName;
}

void UploadCardController::setStoppedAtTimeLimit() {
  std::lock_guard lock(stopFlagsLock_);
  stoppedAtTimeLimit_ = true;
}

void UploadCardController::setStoppedForLowDisk() {
  std::lock_guard lock(stopFlagsLock_);
  stoppedForLowDisk_ = true;
}

void UploadCardController::clearStoppedForLowDisk() {
  std::lock_guard lock(stopFlagsLock_);
  stoppedForLowDisk_ = false;
}

bool UploadCardController::takeStopFlag(bool& flag) {
  std::lock_guard lock(stopFlagsLock_);
  return std::exchange(flag, false);
}

std::shared_ptr<UploadJob> UploadCardController::job(const std::string& id) const {
  for (const auto& job : jobs_) {
    if (job->id() == id) return job;
  }
  return nullptr;
}

std::shared_ptr<UploadJob> UploadCardController::makeJob(const std::string& id,
                                                         UploadJob::Source source) {
  auto job = UploadJob::make(id, std::move(source), environment_);
  job->setController(shared_from_this());
  std::weak_ptr<UploadCardController> weak = weak_from_this();
  job->onLayoutChange = [weak] {
    if (auto controller = weak.lock()) controller->layoutCards();
  };
  jobs_.push_back(job);
  return job;
}

// --- Hand-over ---------------------------------------------------------------

void UploadCardController::upload(const std::shared_ptr<RecordingUploadContext>& context,
                                  const std::filesystem::path& videoUrl,
                                  const std::optional<std::filesystem::path>& spokenAudioUrl,
                                  const std::optional<std::filesystem::path>& microphoneAudioUrl) {
  UploadJob::Session source{context, videoUrl, spokenAudioUrl, microphoneAudioUrl};
  auto job = this->job(context->recordingId());
  if (!job) job = makeJob(context->recordingId(), source);
  job->setSource(source);
  if (takeStopFlag(stoppedAtTimeLimit_)) job->card().note.set(std::string(kTimeLimitNote));
  if (takeStopFlag(stoppedForLowDisk_)) job->card().note.set(std::string(kLowDiskNote));
  hidden_.erase(job->id());
  layoutCards();
  job->start();
}

bool UploadCardController::askToUploadAndWait(
    const std::shared_ptr<RecordingUploadContext>& context, const std::filesystem::path& videoUrl,
    const std::string& reason) {
  Continuation<bool> answer;
  performOn(DispatchQueue::main(), [&] {
    askToUpload(context, videoUrl, reason, [answer](bool upload) { answer.resume(upload); });
  });
  return answer.await();
}

void UploadCardController::askToUpload(const std::shared_ptr<RecordingUploadContext>& context,
                                       const std::filesystem::path& videoUrl,
                                       const std::string& reason,
                                       std::function<void(bool)> answer) {
  auto job = this->job(context->recordingId());
  if (!job) {
    job = makeJob(context->recordingId(),
                  UploadJob::Session{context, videoUrl, std::nullopt, std::nullopt});
  }
  job->card().phase.set(UploadCardModel::Phase::stoppedEarly(reason));
  hidden_.erase(job->id());
  layoutCards();
  environment_->announce("Recording stopped early. " + reason, true);
  job->setDecision(std::move(answer));
}

void UploadCardController::resumeStoredUploads() {
  if (!environment_->isSignedIn()) return;
  const auto uid = environment_->currentUserId();
  for (const auto& entry : environment_->allEntries()) {
    const auto& manifest = entry.manifest;
    if (manifest.userId && (!uid || *manifest.userId != *uid)) continue;
    if (job(manifest.recordingId)) continue;
    auto job = makeJob(manifest.recordingId, UploadJob::Stored{entry});
    if (manifest.awaitingDecisionReason) {
      job->card().phase.set(UploadCardModel::Phase::stoppedEarly(*manifest.awaitingDecisionReason));
      hidden_.erase(job->id());
    } else if (manifest.recoveredAfterCrash.value_or(false) || !manifest.userId) {
      // A copy that names no account could belong to anyone who used this
      // computer: the signed-in user decides whether it goes to them.
      job->card().phase.set(UploadCardModel::Phase::recovered());
      hidden_.erase(job->id());
    } else {
      job->card().phase.set(UploadCardModel::Phase::waiting());
    }
    layoutCards();
  }
  startNextWaitingJob();
}

void UploadCardController::startNextWaitingJob() {
  if (std::any_of(jobs_.begin(), jobs_.end(), [](const auto& job) { return job->isRunning(); })) {
    return;
  }
  for (const auto& job : jobs_) {
    if (job->card().phase.value().kind() != Kind::waiting || isOtherAccount(*job)) continue;
    const auto keep = job;
    hidden_.erase(keep->id());
    layoutCards();
    keep->start();
    return;
  }
}

// --- Cards ---------------------------------------------------------------------

void UploadCardController::layoutCards() {
  std::vector<std::shared_ptr<UploadJob>> visible;
  for (const auto& job : jobs_) {
    if (isRecordingLive_ || hidden_.contains(job->id()) ||
        static_cast<int>(visible.size()) >= kMaximumVisibleCards) {
      continue;
    }
    job->card().isCompact.setIfChanged(!visible.empty());
    visible.push_back(job);
  }
  if (onLayout) onLayout(visible);
  environment_->notifications.get()->post(UploadJob::kUploadsChangedNotification);
}

void UploadCardController::hide(UploadJob& job) {
  if (job.card().phase.value().kind() == Kind::done) {
    remove(job);
    return;
  }
  hidden_.insert(job.id());
  layoutCards();
}

void UploadCardController::remove(UploadJob& job) {
  // The job may be running its last lines from the list: keep it alive.
  std::shared_ptr<UploadJob> keep;
  const auto it = std::find_if(jobs_.begin(), jobs_.end(),
                               [&](const auto& candidate) { return candidate.get() == &job; });
  if (it != jobs_.end()) {
    keep = *it;
    jobs_.erase(it);
  }
  hidden_.erase(job.id());
  layoutCards();
}

void UploadCardController::reveal(const std::string& id) {
  hidden_.erase(id);
  layoutCards();
}

void UploadCardController::showAllCards() {
  hidden_.clear();
  layoutCards();
}

void UploadCardController::dismissFinishedCards() {
  std::vector<std::shared_ptr<UploadJob>> finished;
  for (const auto& job : jobs_) {
    if (job->card().phase.value().kind() == Kind::done) finished.push_back(job);
  }
  for (const auto& job : finished) remove(*job);
}

void UploadCardController::hideAllCards() {
  for (const auto& job : jobs_) hidden_.insert(job->id());
  layoutCards();
}

void UploadCardController::setRecordingLive(bool live) {
  isRecordingLive_ = live;
  layoutCards();
}

// --- Signals -------------------------------------------------------------------

void UploadCardController::connectivityRestored() {
  const auto snapshot = jobs_;
  for (const auto& job : snapshot) {
    if (job->card().phase.value().kind() == Kind::paused) job->retryNow();
  }
}

void UploadCardController::authStateChanged() {
  const auto snapshot = jobs_;
  for (const auto& job : snapshot) {
    const bool candidate = job->card().phase.value().kind() == Kind::signedOut ||
                           (!job->isRunning() && job->failedSignedIn());
    if (candidate && !isOtherAccount(*job)) job->retryNow();
  }
}

Subscription UploadCardController::observeNetwork(Published<bool>& isOnline) {
  std::weak_ptr<UploadCardController> weak = weak_from_this();
  auto last = std::make_shared<bool>(isOnline.value());
  return isOnline.subscribeToChanges([weak, last](const bool& online) {
    if (online == *last) return;
    *last = online;
    if (!online) return;
    DispatchQueue::main().async([weak] {
      if (auto controller = weak.lock()) controller->connectivityRestored();
    });
  });
}

Subscription UploadCardController::observeRecording(
    Published<RecordingSessionCenter::Snapshot>& live) {
  std::weak_ptr<UploadCardController> weak = weak_from_this();
  return live.subscribe([weak](const RecordingSessionCenter::Snapshot& snapshot) {
    const bool isLive = isLiveRecordingPhase(snapshot.phase);
    DispatchQueue::main().async([weak, isLive] {
      auto controller = weak.lock();
      if (controller && controller->isRecordingLive_ != isLive) controller->setRecordingLive(isLive);
    });
  });
}

Subscription UploadCardController::observeSignIn(NotificationCenter& center) {
  std::weak_ptr<UploadCardController> weak = weak_from_this();
  return center.observe("com.quendix.authStateChanged", [weak](const Notification&) {
    DispatchQueue::main().async([weak] {
      auto controller = weak.lock();
      if (controller && controller->environment_->isSignedIn()) controller->authStateChanged();
    });
  });
}

// --- Updater and quitting ------------------------------------------------------

UploadCardController::UpdateState UploadCardController::updateState(const UploadJob& job) const {
  return {job.isRunning(), job.card().phase.value().kind() == Kind::done,
          environment_->hasEntry(job.id()), job.hasDecision(), isOnScreen(job)};
}

bool UploadCardController::uploadsBlockUpdate(const std::vector<UpdateState>& states,
                                              bool overridePrompts) {
  return std::any_of(states.begin(), states.end(), [&](const UpdateState& s) {
    return s.isRunning || (!s.isDone && !s.hasLocalCopy) ||
           (!s.isDone && s.hasLocalCopy && s.isAsking && s.isOnScreen && !overridePrompts);
  });
}

UploadCardController::QuitConcern UploadCardController::quitConcern(
    const std::vector<QuitState>& states) {
  std::vector<QuitState> open;
  std::copy_if(states.begin(), states.end(), std::back_inserter(open),
               [](const QuitState& s) { return !s.isDone; });
  if (open.empty()) return {};
  const bool allCopies =
      std::all_of(open.begin(), open.end(), [](const QuitState& s) { return s.hasLocalCopy; });
  if (std::any_of(open.begin(), open.end(), [](const QuitState& s) { return s.uploads; })) {
    return {QuitConcern::Kind::uploading, allCopies};
  }
  return {allCopies ? QuitConcern::Kind::none : QuitConcern::Kind::unfinishedWithoutLocalCopy,
          false};
}

}  // namespace quendix
