#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Services/Recording/RecordingAPIManager.h"
#include "Services/Recording/RecordingErrorHandler.h"
#include "Services/Recording/RecordingFailureReport.h"
#include "Services/Recording/RecordingResourceManager.h"
#include "foundation/Required.h"
#include "upload/RecordingAPIService.h"
#include "upload/jobs/UploadJobEnvironment.h"
#include "upload/pending/PendingUploadCoordinator.h"

namespace quendix {
class MediaFileDuration;
class NotificationCenter;
class PendingUploadStore;
class ProcessExecutableLookup;
class RecordingPreferences;
class RecordingSessionCenter;
class RecordingState;
class SystemProtectionManager;
class TempFileManager;
class UploadCardController;
class UrlOpener;
class UserDefaults;
class UserNotifications;
}  // namespace quendix

namespace quendix::app {

class ProgramAccount;
class ProgramSession;

// What each engine service reaches of the program: the one place that
// names the program's shared stores, service and windows for them. The
// program makes each service once at start-up over these.

// The upload side of the program: the recordings' temporary folders, the
// kept uploads, the recording service and the upload cards. The program
// makes each once and hands them to every builder that reaches them; each
// holder keeps what it holds (queued work may still reach them while the
// program ends).
struct ProgramUploads {
  Required<std::shared_ptr<TempFileManager>> tempFiles;
  Required<std::shared_ptr<PendingUploadStore>> store;
  Required<std::shared_ptr<RecordingAPIService>> service;
  Required<std::shared_ptr<UploadCardController>> cards;
};

// The recordings' temporary folders in the default temporary directory,
// naming processes with `processes`, which it keeps; no store joined yet.
std::shared_ptr<TempFileManager> programTempFiles(
    std::shared_ptr<const ProcessExecutableLookup> processes);

// The build's version and number, the user's capture settings (the
// program's `defaults` and `preferences`), the workspace target store of
// `account`, and
// the completion's workspace notice shown as a desktop notification on
// `notifications`.
RecordingAPIService::Neighbours recordingServiceNeighbours(
    ProgramAccount& account, UserDefaults& defaults,
    std::shared_ptr<const RecordingPreferences> preferences,
    std::shared_ptr<UserNotifications> notifications);

// Fresh targets from the program's service; kept recordings resume into the
// program's upload cards.
PendingUploadCoordinator::Environment pendingUploadEnvironment(const ProgramUploads& uploads);

// The program's windows for the upload cards: empty until the program's
// windows are made, and emptied again before they go at exit; while empty
// the cards show and announce nothing and name no device.
using UploadCardShell = std::shared_ptr<std::optional<UploadJobEnvironment::ProgramShell>>;

// What the upload cards reach of the program: its `account` and
// `notifications`, the kept uploads `store`, the recording `service`, one
// completion over it and the recordings' `tempFiles`, the desktop (its
// opener `urls`, the videos' `durations`), the program's settings
// (`defaults`, `preferences`), its sleep guards `protection`, its live
// session `sessions` and `shell` for the program's windows.
UploadJobEnvironment uploadJobEnvironment(ProgramAccount& account,
                                          NotificationCenter& notifications, UploadCardShell shell,
                                          std::shared_ptr<UrlOpener> urls,
                                          std::shared_ptr<MediaFileDuration> durations,
                                          UserDefaults& defaults,
                                          std::shared_ptr<const RecordingPreferences> preferences,
                                          std::shared_ptr<SystemProtectionManager> protection,
                                          std::shared_ptr<RecordingSessionCenter> sessions,
                                          std::shared_ptr<TempFileManager> tempFiles,
                                          std::shared_ptr<PendingUploadStore> store,
                                          std::shared_ptr<RecordingAPIService> service);

// The program's log and recording `service`.
RecordingFailureReport::Neighbours failureReportNeighbours(
    std::shared_ptr<RecordingAPIService> service);

// The program's recording `service`, the user and workspace stores of
// `account` and the recording `state`; `clearTargetSelection` runs on the
// main thread when an opening fails.
RecordingAPIManager::Neighbours recordingAPINeighbours(ProgramAccount& account,
                                                       RecordingState& state,
                                                       std::shared_ptr<RecordingAPIService> service,
                                                       std::function<void()> clearTargetSelection);

// The recording state and protections of `session` and the program's
// temporary files `tempFiles`, with the AI-inference video's canceller and
// the remover of the live controls.
RecordingResourceManager::Neighbours resourceNeighbours(
    ProgramSession& session, std::shared_ptr<TempFileManager> tempFiles,
    std::function<void()> cancelAIInference,
    std::function<void()> removeLiveRecordingControls);

// The recording state and sessions of `session` over `resources`, showing
// errors with `presenter`.
RecordingErrorHandler::Neighbours errorHandlerNeighbours(
    ProgramSession& session, RecordingResourceManager& resources,
    RecordingErrorHandler::Presenter presenter);

}  // namespace quendix::app
