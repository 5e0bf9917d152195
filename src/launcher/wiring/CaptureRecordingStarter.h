#pragma once

#include <functional>
#include <memory>

#include "Services/Recording/RecordingManager.h"
#include "launcher/LauncherPorts.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"

namespace quendix::launcher {

// The launcher's start handed to the recording manager: the request's
// window and processes are looked up in the capture side's shareable
// content (off the main thread, as the provider asks), then `start` runs on
// the main queue with the manager's parameters. A window that is gone by
// then goes as none and the manager reports the failure; without readable
// content there are no applications to record or leave out.
//
// Threads: `startRecording` on the main thread.
class CaptureRecordingStarter final : public RecordingStarter {
 public:
  using Start = std::function<void(const RecordingManager::StartParameters&)>;
  // `background`: runs a block off the main thread; default: a queue of
  // its own.
  CaptureRecordingStarter(std::shared_ptr<ScreenCaptureProvider> provider, Start start,
                          std::function<void(std::function<void()>)> background = {});

  void startRecording(const ScreenRecordingRequest& request) override;

  // The manager's parameters for a request over one content snapshot
  // (nothing: it could not be read).
  static RecordingManager::StartParameters parameters(const ScreenRecordingRequest& request,
                                                      const ShareableContent* content);

 private:
  std::shared_ptr<ScreenCaptureProvider> provider_;
  Start start_;
  std::function<void(std::function<void()>)> background_;
};

}  // namespace quendix::launcher
