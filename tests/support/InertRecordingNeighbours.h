#pragma once

// Test fakes of the recording engine's neighbours that show and keep
// nothing: a test derives from one and overrides what it follows. Every
// answer here is spelled out, so a test reads what the engine is told.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Services/Recording/RecordingManagerServices.h"
#include "Services/Recording/ScreenRecordingOperation.h"

namespace quendix::test {

// The screen side's companions: access granted, no bar, no camera, no
// system audio, no microphone; the manager's entries are dropped.
class InertScreenCompanions : public ScreenRecordingCompanions {
 public:
  ScreenAccess verifyScreenRecordingAccess() override { return {true, true}; }
  void forceCleanupWithCancellation() override {}
  void finishRecording(const RecordingManagerError&) override {}
  void handleCaptureStopped(const MediaError&, std::optional<std::uint32_t>) override {}
  void dismissCountdown() override {}
  RecordingBar recordingBar() override { return {}; }
  void showRecordingBar() override {}
  void bringRecordingBarToFront() override {}
  void showAreaScrim(const Rect&) override {}
  void showCameraBubble() override {}
  void hideCameraBubble() override {}
  std::optional<Rect> windowBounds(std::uint32_t) override { return std::nullopt; }
  void enableRecordingProtections() override {}
  void startEventListening(const Rect&, const Rect&, double) override {}
  void ensureMicrophoneCaptureActive() override {}
  void pauseMicrophone(std::optional<double>) override {}
  void resumeMicrophone(std::optional<double>) override {}
  void restartMicrophone() override {}
  bool hasMicrophoneRecorder() override { return false; }
  bool microphoneRecordingEnabled() override { return false; }
  void prepareMicrophoneForCompletion() override {}
  std::optional<MicrophoneFiles> completeMicrophone() override { return std::nullopt; }
  void startCamera() override {}
  void pauseCamera(std::optional<double>) override {}
  void resumeCamera(std::optional<double>) override {}
  void restartCameraAndWaitForFirstFrame() override {}
  std::optional<std::filesystem::path> stopCamera() override { return std::nullopt; }
  std::optional<std::filesystem::path> cameraOutputURL() override { return std::nullopt; }
  bool hasSystemAudio() override { return false; }
  void pauseSystemAudio(std::optional<double>) override {}
  void resumeSystemAudio(std::optional<double>) override {}
  void resetSystemAudioForRestart() override {}
  std::optional<std::filesystem::path> completeSystemAudio() override { return std::nullopt; }
};

// A countdown card with no window.
class InertCountdownCard : public CountdownCard {
 public:
  void showForRect(const Rect&, std::int64_t, Action, Action) override {}
  void showForDisplay(std::uint32_t, std::int64_t, Action, Action) override {}
  void showStarting() override {}
  void close() override {}
  std::optional<std::uint32_t> panelWindowNumber() override { return std::nullopt; }
};

// Live controls with every permission granted and no windows.
class InertRecordingControls : public RecordingControls {
 public:
  bool ensureRecordingPermissions() override { return true; }
  void clearTargetSelection() override {}
  void hideAllRecordingOverlays() override {}
  std::optional<std::uint32_t> warmUpCameraBubble() override { return std::nullopt; }
  std::optional<std::uint32_t> warmUpRecordingBar() override { return std::nullopt; }
  void hideCameraBubble() override {}
  void removeScrims() override {}
  void tearDownRecordingBar() override {}
  void setFlag(Flag, bool) override {}
};

// A start that is always allowed, with unknown free space, no window to
// bring forward and no start sound.
class InertStartServices : public StartServices {
 public:
  bool allowsRecording() override { return true; }
  std::optional<std::int64_t> freeDiskSpace() override { return std::nullopt; }
  void focusWindow(const CaptureWindow&) override {}
  void showSystemAudioSkippedNoticeIfNeeded() override {}
  std::optional<double> playStartCue() override { return std::nullopt; }
};

// Services with no account hand-off, no local copy, no time limit and no
// cards: what would be kept or shown is dropped; a capture is uploaded.
class InertRecordingServices : public RecordingServices {
 public:
  std::optional<WorkspaceTargetStore::HandOff> handOff() override { return std::nullopt; }
  void clearHandOff() override {}
  std::optional<std::string> signedInUserId() override { return std::nullopt; }
  void writeSessionMarker(const RecordingSessionMarker&) override {}
  void removeRecordingDirectory(const std::string&) override {}
  void cleanupTempFiles(const std::string&) override {}
  void abortMultipart(MultipartUploadKind, const std::string&, const std::string&,
                      const MultipartUploadHandle&) override {}
  void startTimeLimit() override {}
  void resetTimeLimitForNewTake() override {}
  bool preserveLocalCopy(const RecordingUploadContext&, const MediaFiles&,
                         const std::optional<std::string>&) override {
    return false;
  }
  void setAwaitingDecisionReason(const std::optional<std::string>&, const std::string&) override {}
  void removeLocalCopy(const std::string&) override {}
  void enqueueUpload(std::shared_ptr<RecordingUploadContext>, MediaFiles) override {}
  bool askToUpload(const std::shared_ptr<RecordingUploadContext>&, const std::filesystem::path&,
                   const std::string&) override {
    return true;
  }
  void showTooShortNotice() override {}
};

}  // namespace quendix::test
