// Naming of a job's recording and the actions of its card.
#include <cmath>
#include <cstdio>

#include "api/APIError.h"
#include "api/DomainError.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "foundation/Task.h"
#include "logging/Logger.h"
#include "recording_session/RecordingManagerError.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/jobs/UploadJob.h"

namespace quendix {

namespace {

using Kind = UploadCardModel::Phase::Kind;
using ActiveState = PendingUploadStore::ActiveUploadState;

std::string formatDuration(int seconds) {
  seconds = std::max(seconds, 0);
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  }
  return text;
}

// The error's domain, code and description, the way support reads them.
std::string errorDetailLine(const std::exception_ptr& error) {
  std::string domain = "com.quendix.error";
  int code = 0;
  if (const auto e = errorOf<DomainError>(error)) {
    domain = e->domain();
    code = e->code();
  } else if (const auto e = errorOf<APIError>(error)) {
    domain = "com.quendix.api.APIError";
    code = static_cast<int>(e->kind());
  } else if (const auto e = errorOf<RecordingManagerError>(error)) {
    domain = "com.quendix.RecordingManagerError";
    code = static_cast<int>(e->kind());
  }
  return domain + " " + std::to_string(code) + ": " + localizedDescription(error);
}

}  // namespace

void UploadJob::bindCardActions() {
  std::weak_ptr<UploadJob> weak = weak_from_this();
  auto bind = [weak](void (UploadJob::*action)()) {
    return [weak, action] {
      if (auto job = weak.lock()) ((*job).*action)();
    };
  };
  card_.onHide = [weak] {
    auto job = weak.lock();
    if (!job) return;
    if (auto owner = job->controller()) owner->hide(*job);
  };
  card_.onPrimary = bind(&UploadJob::primaryAction);
  card_.onOpen = bind(&UploadJob::openEditor);
  card_.onCopyLink = bind(&UploadJob::copyLink);
  card_.onShowFiles = bind(&UploadJob::showFiles);
  card_.onCopyDetails = bind(&UploadJob::copyDetails);
  card_.onDelete = bind(&UploadJob::deleteRecording);
}

void UploadJob::loadTitle() {
  std::chrono::system_clock::time_point date;
  Path video;
  if (const auto* stored = std::get_if<Stored>(&source_)) {
    date = stored->entry.manifest.createdAt;
    video = stored->entry.directory / stored->entry.manifest.videoFile;
  } else {
    const auto& session = std::get<Session>(source_);
    if (session.context) date = session.context->startedAt();
    video = session.videoUrl;
  }
  shortName_ = environment_->shortDate(date);
  const auto kind = environment_->deviceKind ? environment_->deviceKind(id_) : std::nullopt;
  if (kind) {
    const char* word = *kind == UploadJobEnvironment::DeviceKind::iPhone ? "iPhone"
                       : *kind == UploadJobEnvironment::DeviceKind::iPad ? "iPad"
                                                                          : "iPhone or iPad";
    baseTitle_ = std::string(word) + " recording from " + shortName_;
  } else {
    baseTitle_ = "Recording from " + shortName_;
  }
  card_.title.set(baseTitle_);

  std::weak_ptr<UploadJob> weak = weak_from_this();
  auto environment = environment_;
  Task<>::detached([weak, environment, video](std::stop_token) {
    const double seconds = environment->videoDurationSeconds(video);
    DispatchQueue::main().async([weak, seconds] {
      const auto job = weak.lock();
      if (!job || !std::isfinite(seconds) || !(seconds > 0)) return;
      job->durationSeconds_ = static_cast<int>(std::round(seconds));
      job->card_.title.set(job->baseTitle_ + " \u00B7 " + formatDuration(*job->durationSeconds_));
    });
  });
}

void UploadJob::primaryAction() {
  if (decision_) {
    auto decide = std::exchange(decision_, nullptr);
    decide(true);
    card_.phase.set(UploadCardModel::Phase::saving());
    return;
  }
  switch (card_.phase.value().kind()) {
    case Kind::stoppedEarly:
      environment_->setAwaitingDecisionReason(std::nullopt, id_);
      retryNow();
      return;
    case Kind::signedOut:
      if (environment_->isSetupWindowVisible()) {
        environment_->showSetupWindow();
      } else {
        environment_->showSignInWindow();
      }
      return;
    default:
      retryNow();
  }
}

// Only a link that passes the trust check leaves the program: a service
// answer or a web base pointing elsewhere never reaches the browser or
// the clipboard.
void UploadJob::openEditor() {
  openEditor([](bool) {});
}

bool UploadJob::openEditor(std::function<void(bool opened)> opened) {
  const auto link = editURL_ ? editURL_ : editorURL();
  if (!link) return false;
  const auto trusted = trustedEditorURL(link, environment_->webBase());
  if (!trusted) return false;
  std::weak_ptr<UploadJob> weak = weak_from_this();
  environment_->openURL(*trusted, [weak, opened = std::move(opened)](bool accepted) {
    const auto job = weak.lock();
    if (!job) return;
    using NotOpened = UploadCardModel::NotOpened;
    const auto shown = job->card_.notOpened.value();
    if (!accepted) {
      Logger::warning("No browser took the editor of " + job->id_);
      job->card_.notOpened.set(NotOpened{NotOpened::Kind::editor, {}});
    } else if (shown && shown->kind == NotOpened::Kind::editor) {
      job->card_.notOpened.set(std::nullopt);
    }
    opened(accepted);
  });
  return true;
}

void UploadJob::copyLink() {
  const auto link = editorURL() ? editorURL() : editURL_;
  if (!link) return;
  const auto trusted = trustedEditorURL(link, environment_->webBase());
  if (!trusted) return;
  environment_->copyToPasteboard(*trusted);
  card_.linkCopied.set(true);
  environment_->announce("Link copied. Only people in this workspace can open it.", false);
  if (copyResetWork_) copyResetWork_->cancel();
  copyResetWork_ = after(kLinkCopiedFor, [](UploadJob& job) { job.card_.linkCopied.set(false); });
}

void UploadJob::showFiles() {
  std::optional<Path> file;
  for (const auto& entry : environment_->allEntries()) {
    if (entry.manifest.recordingId == id_) {
      file = entry.directory / entry.manifest.videoFile;
      break;
    }
  }
  if (const auto* session = std::get_if<Session>(&source_); !file && session) {
    file = session->videoUrl;
  }
  if (!file) return;
  std::weak_ptr<UploadJob> weak = weak_from_this();
  environment_->showFile(*file, [weak, folder = file->parent_path()](bool shown) {
    const auto job = weak.lock();
    if (!job) return;
    using NotOpened = UploadCardModel::NotOpened;
    const auto notOpened = job->card_.notOpened.value();
    if (!shown) {
      job->card_.notOpened.set(NotOpened{NotOpened::Kind::folder, folder.string()});
    } else if (notOpened && notOpened->kind == NotOpened::Kind::folder) {
      job->card_.notOpened.set(std::nullopt);
    }
  });
}

void UploadJob::copyDetails() {
  std::string text = "Recording: " + id_;
  text += "\nQuendix " + environment_->appVersion() + " (" + environment_->buildNumber() + ")";
  if (teamId_) text += "\nWorkspace: " + *teamId_;
  if (lastError_) {
    text += "\nError: " + errorDetailLine(lastError_);
  } else {
    for (const auto& entry : environment_->allEntries()) {
      if (entry.manifest.recordingId == id_ && entry.manifest.lastError) {
        text += "\nLast error: " + *entry.manifest.lastError;
      }
    }
  }
  environment_->copyToPasteboard(text);
  environment_->announce("Details copied", false);
}

void UploadJob::deleteRecording() {
  if (isRunning_) {
    card_.isConfirmingDelete.set(false);
    return;
  }
  if (retryWork_) retryWork_->cancel();
  retryWork_.reset();
  if (decision_) {
    auto decide = std::exchange(decision_, nullptr);
    decide(false);
  } else {
    auto workspace = teamId_;
    if (!workspace) {
      for (const auto& entry : environment_->allEntries()) {
        if (entry.manifest.recordingId == id_) workspace = entry.manifest.teamId;
      }
    }
    environment_->removeLocalCopy(id_);
    environment_->updateActiveUploadState(
        [](ActiveState state) { return state == ActiveState::failed ? ActiveState::none : state; });
    if (context_) {
      if (context_->session()) {
        context_->session()->transition(std::nullopt, RecordingSession::Phase::done);
      }
      auto environment = environment_;
      auto context = context_;
      Task<>::detached([environment, context](std::stop_token) { environment->abortUploads(context); });
      environment_->cleanupTempFiles(id_);
    } else if (workspace) {
      auto environment = environment_;
      Task<>::detached([environment, team = *workspace, id = id_](std::stop_token) {
        // Best effort: the card goes at once whatever the service says.
        try {
          environment->cancelRecording(team, id);
        } catch (...) {
          Logger::warning("Could not cancel recording " + id +
                          " on the service: " + localizedDescription(std::current_exception()));
        }
      });
    }
  }
  Logger::info("User deleted recording " + id_ + " from its upload card");
  environment_->announce("Recording deleted", false);
  if (const auto owner = controller()) owner->remove(*this);
}

}  // namespace quendix
