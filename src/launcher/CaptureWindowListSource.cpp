#include "launcher/CaptureWindowListSource.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <stdexcept>

#include "platform/screen_capture/ScreenCaptureProvider.h"

namespace quendix::launcher {

namespace {

// The icon edge the picker draws best.
constexpr int kPreferredIconEdge = 64;

bool processRuns(pid_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

std::optional<pid_t> ownerOf(const CaptureWindow& window) {
  const auto& app = window.owningApplication;
  if (!app || app->processID <= 0) return std::nullopt;
  return app->processID;
}

}  // namespace

CaptureWindowListSource::CaptureWindowListSource(std::shared_ptr<ScreenCaptureProvider> capture)
    : capture_(std::move(capture)) {
  if (!capture_) throw std::invalid_argument("the launcher's windows need a screen capture");
}

WindowListSnapshot CaptureWindowListSource::snapshot() {
  WindowListSnapshot snapshot;
  snapshot.ownPID = ::getpid();
  ShareableContent content;
  try {
    // Minimised windows and those of other desktops are listed too.
    content = capture_->shareableContent(false, false);
  } catch (const std::exception&) {
    return snapshot;
  }
  snapshot.canReadWindowStates = content.windowManagerRuns;
  for (const auto& display : content.displays) snapshot.screenFrames.push_back(display->frame);
  std::set<std::uint32_t> shareable;
  for (const auto& window : content.windows) {
    shareable.insert(window->windowID);
    WindowRecord record;
    record.number = window->windowID;
    if (const auto pid = ownerOf(*window)) record.ownerPID = *pid;
    record.title = window->title;
    if (const auto& app = window->owningApplication; app && !app->bundleIdentifier.empty())
      record.ownerName = app->bundleIdentifier;
    record.layer = window->role == CaptureWindow::Role::normal && !window->isKeptAbove ? 0 : 3;
    record.isOnScreen = window->isOnScreen && !window->isMinimised;
    record.alpha = window->opacity;
    record.bounds = window->decoratedFrame;
    snapshot.records.push_back(std::move(record));
  }
  snapshot.shareableIDs = std::move(shareable);
  std::lock_guard lock(mutex_);
  last_ = std::move(content.windows);
  return snapshot;
}

CaptureWindowListSource::Windows CaptureWindowListSource::knownWindows() {
  {
    std::lock_guard lock(mutex_);
    if (last_) return *last_;
  }
  Windows windows;
  try {
    windows = capture_->shareableContent(false, false).windows;
  } catch (const std::exception&) {
    return windows;
  }
  std::lock_guard lock(mutex_);
  if (!last_) last_ = windows;
  return *last_;
}

CaptureWindowListSource::Windows CaptureWindowListSource::windowsOf(pid_t pid) {
  Windows out;
  for (const auto& window : knownWindows()) {
    if (ownerOf(*window) == pid) out.push_back(window);
  }
  return out;
}

std::optional<RunningApplication> CaptureWindowListSource::runningApplication(pid_t pid) {
  if (!processRuns(pid)) return std::nullopt;
  RunningApplication app;
  std::string processName;
  for (const auto& window : windowsOf(pid)) {
    const auto& owner = *window->owningApplication;
    if (!owner.bundleIdentifier.empty()) {
      app.bundleID = owner.bundleIdentifier;
      app.localizedName = owner.bundleIdentifier;
      break;
    }
    if (processName.empty()) processName = owner.applicationName;
  }
  if (!app.localizedName && !processName.empty()) app.localizedName = processName;
  return app;
}

std::set<std::string> CaptureWindowListSource::minimisedWindowTitles(pid_t pid) {
  std::set<std::string> titles;
  for (const auto& window : windowsOf(pid)) {
    if (window->isMinimised && window->title) titles.insert(*window->title);
  }
  return titles;
}

AppIcon CaptureWindowListSource::applicationIcon(pid_t pid) {
  for (const auto& window : windowsOf(pid)) {
    const auto icon = capture_->windowIcon(window->windowID, kPreferredIconEdge);
    if (!icon) continue;
    return std::make_shared<const AppIconImage>(
        AppIconImage{icon->width, icon->height, icon->argb});
  }
  return nullptr;
}

}  // namespace quendix::launcher
