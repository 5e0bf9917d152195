#include "launcher/wiring/CaptureRecordingStarter.h"

#include <algorithm>

#include "foundation/DispatchQueue.h"

namespace quendix::launcher {

namespace {

DispatchQueue& starterQueue() {
  static DispatchQueue queue("com.quendix.launcher.recordingStart");
  return queue;
}

std::optional<std::vector<std::shared_ptr<CaptureApplication>>> applicationsOf(
    const ShareableContent& content, const std::vector<pid_t>& pids) {
  std::vector<std::shared_ptr<CaptureApplication>> out;
  for (const auto& app : content.applications) {
    if (app && std::find(pids.begin(), pids.end(), app->processID) != pids.end()) {
      out.push_back(app);
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

CaptureRecordingStarter::CaptureRecordingStarter(
    std::shared_ptr<ScreenCaptureProvider> provider, Start start,
    std::function<void(std::function<void()>)> background)
    : provider_(std::move(provider)), start_(std::move(start)), background_(std::move(background)) {
  if (!background_) {
    background_ = [](std::function<void()> block) { starterQueue().async(std::move(block)); };
  }
}

RecordingManager::StartParameters CaptureRecordingStarter::parameters(
    const ScreenRecordingRequest& request, const ShareableContent* content) {
  RecordingManager::StartParameters p;
  p.displayId = request.displayID;
  p.screenFrame = request.screenFrame;
  p.recordingTypeString = request.recordingType;
  p.recordingTypeDetails = request.recordingDetails;
  p.windowFrameOverride = request.windowFrameOverride;
  p.captureRegion = request.captureRegion;
  if (!content) return p;
  if (request.window) {
    for (const auto& window : content->windows) {
      if (window && window->windowID == request.window->id) {
        p.window = window;
        break;
      }
    }
  }
  if (request.applications) p.applications = applicationsOf(*content, *request.applications);
  p.excludingApplications = applicationsOf(*content, request.excludingApplications);
  return p;
}

void CaptureRecordingStarter::startRecording(const ScreenRecordingRequest& request) {
  background_([provider = provider_, start = start_, request] {
    std::optional<ShareableContent> content;
    try {
      content = provider->shareableContent(false, false);
    } catch (const std::exception&) {
      // Unreadable content: the manager still starts and reports what fails.
    }
    auto params = parameters(request, content ? &*content : nullptr);
    DispatchQueue::main().async([start, params = std::move(params)] { start(params); });
  });
}

}  // namespace quendix::launcher
