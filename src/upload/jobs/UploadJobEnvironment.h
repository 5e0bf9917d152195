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
#include "upload/completion/RecordingCompletion.h"
#include "upload/pending/PendingUploadEntry.h"
#include "upload/pending/PendingUploadStore.h"
#include "upload/pending/RecordingUploadContext.h"
#include "upload/records/RefreshUploadTargetsData.h"

namespace quendix {

class NotificationCenter;

// Everything the upload jobs and their controller use of the rest of the
// program; the program fills it with its collaborators, tests with fakes.
// Functions marked "blocking" are called from a job's task, never on the
// main thread; all others on the main thread.
struct UploadJobEnvironment {
  using Path = std::filesystem::path;
  using OptionalPath = std::optional<std::filesystem::path>;
  enum class DeviceKind { iPhone, iPad, unknown };

  // --- Account and network
  std::function<bool()> isSignedIn;
  // Nothing when signed out or unreadable.
  std::function<std::optional<std::string>()> currentUserId;
  std::function<bool()> isOnline;
  // The service's web base address ({web}).
  std::function<std::string()> webBase;
  // The current recording target as the card's destination label.
  std::function<std::optional<std::string>()> destinationText;
  // The program's centre, where the jobs and cards say the uploads changed.
  NotificationCenter* notifications = nullptr;

  // --- Pending-upload store
  std::function<std::vector<PendingUploadEntry>()> allEntries;  // blocking
  std::function<bool(const std::string& recordingId)> hasEntry;
  // Blocking; true when a local copy exists afterwards.
  std::function<bool(const RecordingUploadContext& context, const Path& video,
                     const OptionalPath& spoken, const OptionalPath& microphone)>
      preserve;
  std::function<void(const std::string& recordingId)> removeLocalCopy;
  std::function<void(const std::string& error, const std::string& recordingId)> setLastError;
  std::function<void(const std::optional<std::string>& reason, const std::string& recordingId)>
      setAwaitingDecisionReason;
  // Read and change the store's active upload state under its lock.
  std::function<void(const std::function<PendingUploadStore::ActiveUploadState(
                         PendingUploadStore::ActiveUploadState)>& change)>
      updateActiveUploadState;

  // --- Service (all blocking)
  std::function<RefreshUploadTargetsData(const std::string& teamId,
                                         const std::string& recordingId)>
      refreshUploadTargets;
  std::function<std::shared_ptr<RecordingUploadContext>(
      const PendingUploadEntry& entry,
      const std::optional<json::Json::object_t>& extraCompleteParameters,
      std::shared_ptr<RecordingSession> session)>
      makeContext;
  // Uploads and completes; returns the editor address text.
  std::function<std::string(RecordingUploadContext& context, const Path& video,
                            const OptionalPath& spoken, const OptionalPath& microphone,
                            RecordingCompletion::ProgressHandler progress,
                            RecordingCompletion::SpeedHandler speed)>
      complete;
  // Fire and forget.
  std::function<void(const std::exception_ptr& error, const std::string& phase,
                     const std::string& teamId, const std::string& recordingId,
                     std::chrono::system_clock::time_point startedAt)>
      reportFailure;
  std::function<void(const std::string& teamId, const std::string& recordingId)> cancelRecording;
  std::function<void(const std::shared_ptr<RecordingUploadContext>& context)> abortUploads;
  std::function<void(const std::string& recordingId)> cleanupTempFiles;

  // --- Desktop and shell
  std::function<void()> beginUploadActivity;
  std::function<void()> endUploadActivity;
  std::function<void(const std::string& text, bool highPriority)> announce;
  // Both say on the main queue whether the desktop took the page or showed
  // the file's folder.
  std::function<void(const std::string& url, std::function<void(bool opened)> done)> openURL;
  std::function<void(const std::string& text)> copyToPasteboard;
  std::function<void(const Path& file, std::function<void(bool shown)> done)> showFile;
  // The app-wide upload progress (nothing when no upload runs).
  std::function<void(std::optional<double>)> setAppUploadProgress;
  std::function<void(const std::string& id, const std::string& title,
                     std::optional<int> durationSeconds, const std::string& url)>
      addRecentRecording;
  // The user setting "openRecordingWhenUploaded".
  std::function<bool()> openRecordingWhenUploaded;
  // A recording is being prepared, counted down, recorded, paused or finished.
  std::function<bool()> isRecordingLive;
  std::function<bool()> isSetupWindowVisible;
  std::function<void()> showSetupWindow;
  std::function<void()> showSignInWindow;
  // Blocking; the video's length in seconds (any value; checked by the job).
  std::function<double(const Path& video)> videoDurationSeconds;
  std::function<std::optional<DeviceKind>(const std::string& recordingId)> deviceKind;
  std::function<std::string()> appVersion;
  std::function<std::string()> buildNumber;
  // The short date and time of a recording ("16 Dec, 10:07").
  std::function<std::string(std::chrono::system_clock::time_point)> shortDate;

  // The program's windows, desktop and shell state behind the program's
  // entries of the same names. Every entry is required: `missing()` names
  // those left unset.
  struct ProgramShell {
    std::function<void(const std::string& text, bool highPriority)> announce;
    std::function<void(const std::string& text)> copyToPasteboard;
    std::function<bool()> isSetupWindowVisible;
    std::function<void()> showSetupWindow;
    std::function<void()> showSignInWindow;
    std::function<void(const Path& file, std::function<void(bool shown)> done)> showFile;
    std::function<void(std::optional<double>)> setAppUploadProgress;
    std::function<void(const std::string& id, const std::string& title,
                       std::optional<int> durationSeconds, const std::string& url)>
        addRecentRecording;
    std::function<std::optional<DeviceKind>(const std::string& recordingId)> deviceKind;
    // In the format the status menu names recordings with.
    std::function<std::string(std::chrono::system_clock::time_point)> shortDate;

    std::vector<std::string> missing() const;
  };
};

// Preparing, counting down, recording, paused or finishing: the cards stay
// away and the editor does not open.
bool isLiveRecordingPhase(std::optional<RecordingSession::Phase> phase);

}  // namespace quendix
