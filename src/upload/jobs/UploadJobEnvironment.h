#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "foundation/Required.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/pending/PendingUploadEntry.h"
#include "upload/pending/PendingUploadStore.h"
#include "upload/pending/RecordingUploadContext.h"
#include "upload/records/RefreshUploadTargetsData.h"

namespace quendix {

class NotificationCenter;

// Everything the upload jobs and their controller use of the rest of the
// program; the program fills it with its collaborators, tests with fakes.
// Every entry is required: an environment that leaves one out does not
// build.
// Functions marked "blocking" are called from a job's task, never on the
// main thread; all others on the main thread.
struct UploadJobEnvironment {
  using Path = std::filesystem::path;
  using OptionalPath = std::optional<std::filesystem::path>;
  enum class DeviceKind { iPhone, iPad, unknown };

  // --- Account and network
  Required<std::function<bool()>> isSignedIn;
  // Nothing when signed out or unreadable.
  Required<std::function<std::optional<std::string>()>> currentUserId;
  Required<std::function<bool()>> isOnline;
  // The service's web base address ({web}).
  Required<std::function<std::string()>> webBase;
  // The current recording target as the card's destination label.
  Required<std::function<std::optional<std::string>()>> destinationText;
  // The program's centre, where the jobs and cards say the uploads changed.
  Required<NotificationCenter*> notifications;

  // --- Pending-upload store
  Required<std::function<std::vector<PendingUploadEntry>()>> allEntries;  // blocking
  Required<std::function<bool(const std::string& recordingId)>> hasEntry;
  // Blocking; true when a local copy exists afterwards.
  Required<std::function<bool(const RecordingUploadContext& context, const Path& video,
                              const OptionalPath& spoken, const OptionalPath& microphone)>>
      preserve;
  Required<std::function<void(const std::string& recordingId)>> removeLocalCopy;
  Required<std::function<void(const std::string& error, const std::string& recordingId)>>
      setLastError;
  Required<
      std::function<void(const std::optional<std::string>& reason, const std::string& recordingId)>>
      setAwaitingDecisionReason;
  // Read and change the store's active upload state under its lock.
  Required<std::function<void(const std::function<PendingUploadStore::ActiveUploadState(
                                  PendingUploadStore::ActiveUploadState)>& change)>>
      updateActiveUploadState;

  // --- Service (all blocking)
  Required<std::function<RefreshUploadTargetsData(const std::string& teamId,
                                                  const std::string& recordingId)>>
      refreshUploadTargets;
  Required<std::function<std::shared_ptr<RecordingUploadContext>(
      const PendingUploadEntry& entry,
      const std::optional<json::Json::object_t>& extraCompleteParameters,
      std::shared_ptr<RecordingSession> session)>>
      makeContext;
  // Uploads and completes; returns the editor address text.
  Required<std::function<std::string(RecordingUploadContext& context, const Path& video,
                                     const OptionalPath& spoken, const OptionalPath& microphone,
                                     RecordingCompletion::ProgressHandler progress,
                                     RecordingCompletion::SpeedHandler speed)>>
      complete;
  // Fire and forget.
  Required<std::function<void(const std::exception_ptr& error, const std::string& phase,
                              const std::string& teamId, const std::string& recordingId,
                              std::chrono::system_clock::time_point startedAt)>>
      reportFailure;
  Required<std::function<void(const std::string& teamId, const std::string& recordingId)>>
      cancelRecording;
  Required<std::function<void(const std::shared_ptr<RecordingUploadContext>& context)>>
      abortUploads;
  Required<std::function<void(const std::string& recordingId)>> cleanupTempFiles;

  // --- Desktop and shell
  Required<std::function<void()>> beginUploadActivity;
  Required<std::function<void()>> endUploadActivity;
  Required<std::function<void(const std::string& text, bool highPriority)>> announce;
  // Both say on the main queue whether the desktop took the page or showed
  // the file's folder.
  Required<std::function<void(const std::string& url, std::function<void(bool opened)> done)>>
      openURL;
  Required<std::function<void(const std::string& text)>> copyToPasteboard;
  Required<std::function<void(const Path& file, std::function<void(bool shown)> done)>> showFile;
  // The app-wide upload progress (nothing when no upload runs).
  Required<std::function<void(std::optional<double>)>> setAppUploadProgress;
  Required<std::function<void(const std::string& id, const std::string& title,
                              std::optional<int> durationSeconds, const std::string& url)>>
      addRecentRecording;
  // The user setting "openRecordingWhenUploaded".
  Required<std::function<bool()>> openRecordingWhenUploaded;
  // A recording is being prepared, counted down, recorded, paused or finished.
  Required<std::function<bool()>> isRecordingLive;
  Required<std::function<bool()>> isSetupWindowVisible;
  Required<std::function<void()>> showSetupWindow;
  Required<std::function<void()>> showSignInWindow;
  // Blocking; the video's length in seconds (any value; checked by the job).
  Required<std::function<double(const Path& video)>> videoDurationSeconds;
  Required<std::function<std::optional<DeviceKind>(const std::string& recordingId)>> deviceKind;
  Required<std::function<std::string()>> appVersion;
  Required<std::function<std::string()>> buildNumber;
  // The short date and time of a recording ("16 Dec, 10:07").
  Required<std::function<std::string(std::chrono::system_clock::time_point)>> shortDate;

  // The program's windows, desktop and shell state behind the program's
  // entries of the same names; every entry is required.
  struct ProgramShell {
    Required<std::function<void(const std::string& text, bool highPriority)>> announce;
    Required<std::function<void(const std::string& text)>> copyToPasteboard;
    Required<std::function<bool()>> isSetupWindowVisible;
    Required<std::function<void()>> showSetupWindow;
    Required<std::function<void()>> showSignInWindow;
    Required<std::function<void(const Path& file, std::function<void(bool shown)> done)>> showFile;
    Required<std::function<void(std::optional<double>)>> setAppUploadProgress;
    Required<std::function<void(const std::string& id, const std::string& title,
                                std::optional<int> durationSeconds, const std::string& url)>>
        addRecentRecording;
    Required<std::function<std::optional<DeviceKind>(const std::string& recordingId)>> deviceKind;
    // In the format the status menu names recordings with.
    Required<std::function<std::string(std::chrono::system_clock::time_point)>> shortDate;
  };
};

// Preparing, counting down, recording, paused or finishing: the cards stay
// away and the editor does not open.
bool isLiveRecordingPhase(std::optional<RecordingSession::Phase> phase);

}  // namespace quendix
