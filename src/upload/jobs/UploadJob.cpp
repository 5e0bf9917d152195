#include "upload/jobs/UploadJob.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "foundation/IdGuard.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Task.h"
#include "logging/Logger.h"
#include "platform/http/HttpUrl.h"
#include "recording_session/RecordingManagerError.h"
#include "upload/PresignedUrlCheck.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/jobs/UploadFailure.h"

#ifndef QUENDIX_DEVELOPER_BUILD
#define QUENDIX_DEVELOPER_BUILD 0
#endif

namespace quendix {

namespace {

using Kind = UploadCardModel::Phase::Kind;
using ActiveState = PendingUploadStore::ActiveUploadState;

void onMain(const std::function<void()>& block) { performOn(DispatchQueue::main(), block); }

void moveSession(const std::shared_ptr<RecordingUploadContext>& context,
                 RecordingSession::Phase phase) {
  if (context && context->session()) context->session()->transition(std::nullopt, phase);
}

// The authority of an address carries "user[:password]@".
bool hasUserInfo(std::string_view url) {
  const auto start = url.find("://");
  if (start == std::string_view::npos) return false;
  const auto authority = url.substr(start + 3, url.find_first_of("/?#", start + 3) - start - 3);
  return authority.find('@') != std::string_view::npos;
}

bool errorIsAuthentication(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const APIError& api) {
    return api.kind() == APIError::Kind::authenticationError;
  } catch (...) {
    return false;
  }
}

PendingUploadStore::ActiveUploadState setTo(ActiveState state, ActiveState) { return state; }

}  // namespace

std::optional<std::string> trustedEditorURL(const std::optional<std::string>& text,
                                            const std::string& webBase) {
  if (!text || !isWellFormedAddress(*text) || hasUserInfo(*text)) return std::nullopt;
  const auto url = HttpUrl::parse(*text);
  const auto web = HttpUrl::parse(webBase);
  if (!url || !web || web->host.empty() || url->host != web->host) return std::nullopt;
  if (url->scheme == "https") return text;
  // The local service of a developer build serves its editor over plain
  // http on loopback, and only when the web base itself is that service.
  if (QUENDIX_DEVELOPER_BUILD && url->scheme == "http" && web->scheme == "http" &&
      HttpUrl::isLoopbackHost(url->host)) {
    return text;
  }
  return std::nullopt;
}

std::shared_ptr<UploadJob> UploadJob::make(std::string id, Source source,
                                           std::shared_ptr<const UploadJobEnvironment> environment) {
  std::shared_ptr<UploadJob> job(
      new UploadJob(std::move(id), std::move(source), std::move(environment)));
  job->bindCardActions();
  job->loadTitle();
  return job;
}

UploadJob::UploadJob(std::string id, Source source,
                     std::shared_ptr<const UploadJobEnvironment> environment)
    : id_(std::move(id)),
      source_(std::move(source)),
      environment_(std::move(environment)),
      card_(id_, UploadCardModel::Phase::saving(), "Recording", std::nullopt),
      startedAt_(Clock::current().now()),
      baseTitle_("Recording"),
      shortName_("Recording") {
  if (const auto* stored = std::get_if<Stored>(&source_)) {
    teamId_ = stored->entry.manifest.teamId;
  } else {
    const auto& session = std::get<Session>(source_);
    if (session.context) teamId_ = session.context->teamId();
    context_ = session.context;
  }
  card_.destination.set(environment_->destinationText ? environment_->destinationText()
                                                      : std::nullopt);
}

UploadJob::~UploadJob() {
  if (retryWork_) retryWork_->cancel();
  if (copyResetWork_) copyResetWork_->cancel();
}

void UploadJob::setController(const std::shared_ptr<UploadCardController>& controller) {
  controller_ = controller;
}

UploadJob::WorkItem UploadJob::after(Clock::Duration delay,
                                     std::function<void(UploadJob&)> block) {
  WorkItem item;
  std::weak_ptr<UploadJob> weak = weak_from_this();
  DispatchQueue::main().asyncAfter(
      delay, [weak, cancelled = item.cancelled, block = std::move(block)] {
        if (*cancelled) return;
        if (auto job = weak.lock()) block(*job);
      });
  return item;
}

void UploadJob::postUploadsChanged() const {
  environment_->notifications.get()->post(kUploadsChangedNotification);
}

std::optional<std::string> UploadJob::recordingUserId() const {
  if (const auto* stored = std::get_if<Stored>(&source_)) return stored->entry.manifest.userId;
  const auto& session = std::get<Session>(source_);
  return session.context ? session.context->userId() : std::nullopt;
}

bool UploadJob::belongsToOtherAccount() const {
  const auto mine = recordingUserId();
  const auto current = environment_->isSignedIn() ? environment_->currentUserId() : std::nullopt;
  return mine && current && !mine->empty() && !current->empty() && *mine != *current;
}

// --- Starting and the attempt ----------------------------------------------

void UploadJob::start() {
  if (isRunning_) return;
  const auto owner = controller();
  if (belongsToOtherAccount()) {
    card_.phase.set(UploadCardModel::Phase::signedOut());
    if (owner) owner->hide(*this);
    return;
  }
  bool anotherRuns = !owner;
  if (owner) {
    for (const auto& job : owner->jobs()) anotherRuns = anotherRuns || job->isRunning();
  }
  if (anotherRuns) {
    if (card_.phase.value().kind() != Kind::recovered) {
      card_.phase.set(UploadCardModel::Phase::waiting());
    }
    card_.primaryDisabledReason.set(std::string(kWaitingCaption));
    onLayoutChange();
    return;
  }
  card_.primaryDisabledReason.set(std::nullopt);
  card_.isConfirmingDelete.set(false);
  isRunning_ = true;
  startedAt_ = Clock::current().now();
  slowSince_.reset();
  card_.isSlow.set(false);
  progress_ = 0;
  announcedQuarter_ = 0;
  card_.phase.set(UploadCardModel::Phase::saving());
  postUploadsChanged();
  onLayoutChange();
  run();
}

void UploadJob::retryNow() {
  if (retryWork_) retryWork_->cancel();
  retryWork_.reset();
  start();
}

void UploadJob::run() {
  // Read here, on the main queue, so the attempt does not wait for its turn
  // there before it can begin.
  auto self = shared_from_this();
  Task<>::detached([self, source = source_, attempts = attempts_, previous = context_](
                       std::stop_token) { self->runAttempt(source, attempts, previous); });
}

std::optional<PendingUploadEntry> UploadJob::storedEntry() const {
  for (auto& entry : environment_->allEntries()) {
    if (entry.manifest.recordingId == id_) return std::move(entry);
  }
  return std::nullopt;
}

// Runs on the attempt's task with what the job held as it started; every
// change of the job hops to the main queue.
void UploadJob::runAttempt(Source source, int attempts,
                           const std::shared_ptr<RecordingUploadContext>& previous) {
  const auto& env = *environment_;

  AttemptFiles files;
  Route route = Route::sessionFiles;
  try {
    std::optional<PendingUploadEntry> entry;
    bool useStored = std::holds_alternative<Stored>(source);
    if (const auto* session = std::get_if<Session>(&source)) {
      files = {session->context, session->videoUrl, session->spokenAudioUrl,
               session->microphoneAudioUrl};
      if (attempts > 0) {
        entry = storedEntry();
        useStored = entry.has_value();
        if (!useStored) {
          route = Route::renewedTargets;
          const auto fresh = env.refreshUploadTargets(session->context->teamId(), id_);
          session->context->setTargets({fresh.main_video, fresh.ai_inference_video_multipart,
                                        fresh.camera_video_multipart, fresh.upload_urls});
          for (auto& [track, live] : session->context->takeAllLiveSessions()) {
            if (live) live->cancelPolling();
          }
        }
      }
    } else {
      entry = storedEntry();
    }
    if (useStored) {
      route = Route::storedCopy;
      if (!entry) {
        const auto error = std::make_exception_ptr(
            RecordingManagerError::recordingCompletionFailed("No local copy"));
        onMain([&] { finishFailed(error, std::string(kNoFilesText)); });
        return;
      }
      auto context = env.makeContext(
          *entry, previous ? previous->extraCompleteParameters() : std::nullopt,
          previous ? previous->session() : nullptr);
      const auto folder = entry->directory;
      const auto& manifest = entry->manifest;
      auto audio = [&](const std::optional<std::string>& name) -> OptionalPath {
        if (!name || name->empty()) return std::nullopt;
        return folder / *name;
      };
      files = {context, folder / manifest.videoFile, audio(manifest.spokenAudioFile),
               audio(manifest.microphoneAudioFile)};
      onMain([&] {
        source_ = Stored{*entry};
        teamId_ = entry->manifest.teamId;
      });
    }
  } catch (...) {
    const auto error = std::current_exception();
    onMain([&] { finishFailed(error, std::nullopt); });
    return;
  }

  bool proceed = true;
  onMain([&] {
    // The account may have changed while the targets were renewed: never
    // send a recording into an account that did not make it.
    if (belongsToOtherAccount()) {
      proceed = false;
      isRunning_ = false;
      card_.phase.set(UploadCardModel::Phase::signedOut());
      if (const auto owner = controller()) {
        owner->hide(*this);
        owner->startNextWaitingJob();
      }
      return;
    }
    context_ = files.context;
    ++attempts_;
    lastRoute_ = route;
    moveSession(files.context, RecordingSession::Phase::uploading);
    env.updateActiveUploadState([](ActiveState old) { return setTo(ActiveState::uploading, old); });
    env.beginUploadActivity();
  });
  if (!proceed) return;

  const bool kept =
      env.preserve(*files.context, files.videoUrl, files.spokenAudioUrl, files.microphoneAudioUrl);
  std::weak_ptr<UploadJob> weak = weak_from_this();
  // Not waited for: the upload need not wait for the main queue's turn, and
  // what the attempt posts later comes after it.
  DispatchQueue::main().async([weak] {
    if (const auto job = weak.lock()) {
      job->card_.phase.set(UploadCardModel::Phase::uploading(0, std::nullopt));
      job->onLayoutChange();
    }
  });
  auto progress = [weak](double fraction, const std::string&) {
    DispatchQueue::main().async([weak, fraction] {
      if (auto job = weak.lock()) job->updateProgress(fraction);
    });
  };
  auto speed = [weak](const std::string& text) {
    DispatchQueue::main().async([weak, text] {
      if (auto job = weak.lock()) job->updateSpeed(text);
    });
  };
  try {
    const std::string editText = env.complete(*files.context, files.videoUrl, files.spokenAudioUrl,
                                              files.microphoneAudioUrl, progress, speed);
    onMain([&] {
      editURL_ = trustedEditorURL(editText, env.webBase());
      moveSession(files.context, RecordingSession::Phase::done);
      env.removeLocalCopy(id_);
      env.updateActiveUploadState([](ActiveState old) { return setTo(ActiveState::none, old); });
      finishSucceeded();
      env.endUploadActivity();
    });
  } catch (...) {
    const auto error = std::current_exception();
    onMain([&] {
      moveSession(files.context, RecordingSession::Phase::kept);
      env.updateActiveUploadState([](ActiveState old) { return setTo(ActiveState::failed, old); });
      if (kept) env.setLastError(localizedDescription(error), id_);
      env.reportFailure(error, "upload", teamId_.value_or(""), id_, files.context->startedAt());
      finishFailed(error, std::nullopt);
      env.endUploadActivity();
    });
  }
}

// --- Progress, speed and time left ----------------------------------------

void UploadJob::updateProgress(double value) {
  if (!isRunning_) return;
  progress_ = value;
  card_.phase.set(UploadCardModel::Phase::uploading(value, timeLeftText()));
  const double bounded = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
  environment_->setAppUploadProgress(bounded);
  const double quarters = std::isnan(value) ? 0 : std::trunc(value * 4);
  if (quarters < 4 && quarters > announcedQuarter_) {
    announcedQuarter_ = static_cast<int>(quarters);
    environment_->announce("Uploaded " + std::to_string(announcedQuarter_ * 25) + " percent",
                           false);
  }
  if (controller()) postUploadsChanged();
}

void UploadJob::updateSpeed(const std::string& text) {
  std::istringstream words(text);
  std::string number;
  std::string unit;
  if (!(words >> number >> unit)) return;
  // Digits with at most one decimal point: std::stod would also take "nan",
  // "inf" and hexadecimal, which no speed text holds.
  const auto point = number.find('.');
  const bool decimal =
      number.find_first_not_of("0123456789.") == std::string::npos &&
      number.find_first_of("0123456789") != std::string::npos &&
      (point == std::string::npos || number.find('.', point + 1) == std::string::npos);
  if (!decimal) return;
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc{} || end != number.data() + number.size()) return;
  for (auto& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (unit.starts_with("MB")) {
    value *= 1'048'576;
  } else if (unit.starts_with("KB")) {
    value *= 1'024;
  }
  const auto now = Clock::current().now();
  if (value > 0 && value < kSlowBytesPerSecond) {
    if (!slowSince_) slowSince_ = now;
    if (now - *slowSince_ > kSlowForCard && !card_.isSlow.value()) {
      card_.isSlow.set(true);
      onLayoutChange();
    }
    return;
  }
  if (!slowSince_ && !card_.isSlow.value()) return;
  slowSince_.reset();
  if (card_.isSlow.value()) {
    card_.isSlow.set(false);
    onLayoutChange();
  }
}

std::optional<std::string> UploadJob::timeLeftText() const {
  const double elapsed =
      std::chrono::duration<double>(Clock::current().now() - startedAt_).count();
  const double p = progress_;
  if (!(p > kTimeLeftMinimumProgress) ||
      !(elapsed > std::chrono::duration<double>(kTimeLeftMinimumElapsed).count())) {
    return std::nullopt;
  }
  const double remaining = (1 - p) * (elapsed / p);
  if (remaining < 60) return "less than a minute left";
  const auto minutes = static_cast<long long>(std::round(remaining / 60));
  return "about " + std::to_string(minutes) + " min left";
}

// --- Ends of an attempt ------------------------------------------------------

void UploadJob::finishSucceeded() {
  isRunning_ = false;
  progress_ = 1;
  retryCount_ = 0;
  card_.phase.set(UploadCardModel::Phase::done());
  environment_->setAppUploadProgress(std::nullopt);
  const auto link = editorURL() ? editorURL() : editURL_;
  if (link) environment_->addRecentRecording(id_, baseTitle_, durationSeconds_, *link);
  environment_->announce("Uploaded", false);
  const auto removeLater = [](UploadJob& job, Clock::Duration delay) {
    job.after(delay, [](UploadJob& later) {
      // A card that says what the desktop did not open stays until closed.
      if (later.card_.phase.value().kind() != Kind::done || later.card_.notOpened.value()) return;
      if (const auto owner = later.controller()) owner->remove(later);
    });
  };
  card_.openedInBrowser.set(false);
  const bool opening =
      environment_->openRecordingWhenUploaded() && !environment_->isRecordingLive();
  std::weak_ptr<UploadJob> weak = weak_from_this();
  const bool handedOff = opening && openEditor([weak, removeLater](bool opened) {
                           const auto job = weak.lock();
                           if (!job || job->card_.phase.value().kind() != Kind::done) return;
                           // The card says it opened the browser only once the desktop took the
                           // page.
                           job->card_.openedInBrowser.set(opened);
                           job->onLayoutChange();
                           if (opened) removeLater(*job, kRemoveAfterOpened);
                         });
  onLayoutChange();
  if (const auto owner = controller()) owner->startNextWaitingJob();
  if (!handedOff) removeLater(*this, kRemoveAfterDone);
}

void UploadJob::finishFailed(const std::exception_ptr& error, std::optional<std::string> message) {
  isRunning_ = false;
  lastError_ = error;
  environment_->setAppUploadProgress(std::nullopt);
  Logger::error("Upload failed for " + id_ + ": " + localizedDescription(error));
  failedSignedIn_ = false;
  std::string announcement = "Couldn\u2019t upload this recording";
  if (!environment_->isSignedIn()) {
    card_.phase.set(UploadCardModel::Phase::signedOut());
    announcement = "Sign in to upload";
  } else if (error && errorIsAuthentication(error)) {
    failedSignedIn_ = true;
    card_.phase.set(UploadCardModel::Phase::failed(kSignInRefusedText));
  } else if (!isTransientUploadError(error) && environment_->isOnline()) {
    if (message) {
      card_.phase.set(UploadCardModel::Phase::failed(*message));
    } else if (isRejectedUploadError(error)) {
      card_.phase.set(UploadCardModel::Phase::rejected(uploadErrorMessage(error)));
    } else {
      card_.phase.set(UploadCardModel::Phase::failed(uploadErrorMessage(error)));
    }
  } else {
    card_.phase.set(
        UploadCardModel::Phase::paused(environment_->isOnline() ? kUnreachableText : kOfflineText));
    scheduleRetry();
    announcement = "Upload paused";
  }
  environment_->announce(announcement, true);
  if (const auto owner = controller()) {
    owner->reveal(id_);
    owner->startNextWaitingJob();
  }
}

void UploadJob::scheduleRetry() {
  if (retryWork_) retryWork_->cancel();
  const auto index = std::min<std::size_t>(static_cast<std::size_t>(retryCount_), 4);
  ++retryCount_;
  retryWork_ = after(kRetryDelays[index], [](UploadJob& job) {
    job.retryWork_.reset();
    job.start();
  });
}

std::optional<std::string> UploadJob::editorURL() const {
  if (!teamId_) return std::nullopt;
  const std::string base = environment_->webBase();
  if (!HttpUrl::parse(base)) return std::nullopt;
  std::string url = base;
  while (url.ends_with('/')) url.pop_back();
  return url + "/team/" + percentEncodePathSegment(*teamId_) + "/recordings?watch=" +
         percentEncodeQueryComponent(id_);
}

}  // namespace quendix
