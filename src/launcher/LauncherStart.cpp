#include <cmath>

#include "foundation/DispatchQueue.h"
#include "launcher/LauncherController.h"
#include "launcher/LauncherState.h"
#include "launcher/RememberedSelection.h"
#include "logging/LogRedaction.h"

namespace quendix::launcher {

namespace {

constexpr double kWindowOutlineRadius = 13;
// A failure this soon after the countdown card closed still goes to the card.
constexpr auto kCardGrace = std::chrono::seconds(3);

const char* const kDisplayGone = "That display isn\u2019t connected any more. Choose another one.";
const char* const kAreaDisplayGone =
    "That display isn\u2019t connected any more. Select the area again.";

std::string wholeText(double v) {
  return std::to_string(static_cast<long long>(v));
}

}  // namespace

double evenLength(double value) {
  if (value != std::floor(value)) return 2 * std::floor(value / 2);
  if (std::fmod(value, 2) != 0) return value - 1;
  return value;
}

std::optional<LauncherScreen> screenForFrame(const std::vector<LauncherScreen>& screens,
                                             const Rect& frame) {
  if (screens.empty()) return std::nullopt;
  const auto flippedFrame = flipScreenRect(screens, frame);
  const double cx = flippedFrame.midX();
  const double cy = flippedFrame.midY();
  for (const auto& screen : screens) {
    const auto& f = screen.frame;
    if (cx >= f.minX() && cx < f.maxX() && cy >= f.minY() && cy < f.maxY()) return screen;
  }
  const LauncherScreen* best = &screens.front();
  double bestArea = -1;
  for (const auto& screen : screens) {
    const auto overlap = screen.frame.intersection(flippedFrame);
    const double area = overlap ? overlap->width * overlap->height : 0;
    if (area > bestArea) {
      best = &screen;
      bestArea = area;
    }
  }
  return *best;
}

bool LauncherController::passesStartGate() {
  // The caption may be stale while the launcher is closed (Try again on the
  // countdown card): decide on fresh state.
  applyGate();
  applyState();
  if (model_.gate.value() == LauncherGate::ready && !model_.startDisabledReason.value() &&
      !model_.isStarting.value()) {
    return true;
  }
  if (!isShown_) show(std::nullopt, false);
  return false;
}

void LauncherController::openOrStart() {
  if (isShown_) {
    start();
  } else {
    show(std::nullopt, false);
  }
}

void LauncherController::start() {
  if (!passesStartGate()) return;
  if (externalBanners_.erase("startError") > 0) {
    std::erase(externalOrder_, std::string("startError"));
    applyState();
  }
  auto* services = env_.services;
  switch (model_.mode.value()) {
    case CaptureMode::screen: {
      auto screen = screenForDisplayUUID(*env_.screens, model_.selectedDisplay.value());
      if (!screen) screen = screenUnderMouse(*env_.screens);
      if (!screen) return;
      services->setCountdownNextTarget("Recording " + screen->name, 0);
      startRecording(DisplayStartTarget{screen->displayID});
      return;
    }
    case CaptureMode::window: {
      const auto card = model_.window.value();
      const auto cached =
          card ? std::find_if(windowCache_.begin(), windowCache_.end(),
                              [&](const OnScreenWindow& w) { return w.id == card->id; })
               : windowCache_.end();
      if (cached == windowCache_.end()) {
        openPicker();
        return;
      }
      const OnScreenWindow window = *cached;
      model_.isStarting.set(true);
      services->setCountdownNextTarget("Recording " + window.appName + " \u00B7 " +
                                           (window.title.empty() ? window.appName : window.title),
                                       kWindowOutlineRadius);
      rememberWindow(*env_.defaults, {window.bundleID.value_or(""), window.appName, window.title,
                                      Size{window.frame.width, window.frame.height}});
      nextTurn([window](LauncherController& c) { c.runWindowStart(window); });
      return;
    }
    case CaptureMode::area: {
      const auto area = rememberedArea(*env_.defaults);
      const auto screen =
          area ? screenForDisplayUUID(*env_.screens, area->displayUUID) : std::nullopt;
      const bool fits =
          screen && area && screen->frame.intersection(area->rect) == std::optional(area->rect);
      if (!fits) {
        hide(false);
        services->beginAreaSelection();
        return;
      }
      services->setCountdownNextTarget("Recording a " + wholeText(area->rect.width) + " \u00D7 " +
                                           wholeText(area->rect.height) + " area",
                                       0);
      startRecording(AreaStartTarget{area->rect, screen->displayID});
      return;
    }
    case CaptureMode::device: {
      const auto device = selectedCaptureDevice();
      if (!device) return;
      services->setCountdownNextTarget("Recording " + cleanedText(device->name), 0);
      startRecording(DeviceRecordingTarget{device->id, device->name, device->kind});
      return;
    }
  }
}

void LauncherController::runWindowStart(OnScreenWindow window) {
  auto* services = env_.services;
  if (!services->isWindowShareable(window.id)) {
    model_.isStarting.set(false);
    loadWindows();
    return;
  }
  const auto current = services->readOnScreenWindow(window.id);
  const Rect frame = current ? current->frame : window.frame;
  startRecording(WindowStartTarget{window, frame});
}

void LauncherController::startRecording(const LauncherStartTarget& target) {
  if (const auto* device = std::get_if<DeviceRecordingTarget>(&target)) {
    // A second device start while one runs is dropped whole: Try again must
    // not turn to a target that never started.
    if (isStartingDeviceRecording_) return;
    lastStartTarget_ = target;
    env_.services->dismissFinishedUploadCards();
    isStartingDeviceRecording_ = true;
    env_.services->beginDeviceDiscovery(LauncherServices::DiscoveryReason::recording);
    hide(false);
    nextTurn([device = *device](LauncherController& c) { c.startDeviceTarget(device); });
    return;
  }
  lastStartTarget_ = target;
  env_.services->dismissFinishedUploadCards();
  hide(true);
  nextTurn([target](LauncherController& c) { c.startScreenTarget(target); });
}

void LauncherController::startScreenTarget(const LauncherStartTarget& target) {
  ScreenRecordingRequest request;
  request.excludingApplications = {env_.ownPID};
  const auto screens = env_.screens->screens();
  if (const auto* display = std::get_if<DisplayStartTarget>(&target)) {
    const auto screen = screenForDisplayID(*env_.screens, display->displayID);
    if (!screen) return showStartError(kDisplayGone, kDisplayGone);
    Rect frame = flipScreenRect(screens, screen->frame);
    frame.width = evenLength(frame.width);
    frame.height = evenLength(frame.height);
    request.displayID = display->displayID;
    request.screenFrame = frame;
    request.recordingType = "display";
    request.recordingDetails = screen->name;
  } else if (const auto* window = std::get_if<WindowStartTarget>(&target)) {
    const auto screen = screenForFrame(screens, window->frame);
    request.displayID = screen ? screen->displayID : 0;
    env_.services->bringWindowForward(window->window);
    request.window = window->window;
    request.applications = std::vector<pid_t>{window->window.pid};
    request.recordingType = "application";
    request.recordingDetails = window->window.appName.empty() ? "Window" : window->window.appName;
    request.windowFrameOverride = window->frame;
  } else if (const auto* area = std::get_if<AreaStartTarget>(&target)) {
    const auto screen = screenForDisplayID(*env_.screens, area->displayID);
    const auto display =
        screen ? env_.services->captureDisplayFrame(area->displayID) : std::nullopt;
    if (!display) return showStartError(kAreaDisplayGone, kAreaDisplayGone);
    const auto& r = area->rect;
    const auto& s = screen->frame;
    // The area counts from the bottom, the capture display from the top.
    const Rect region{display->x + r.minX() - s.minX(), display->y + s.maxY() - r.maxY(), r.width,
                      r.height};
    request.displayID = area->displayID;
    request.screenFrame = region;
    request.recordingType = "area";
    request.recordingDetails = std::to_string(std::llround(region.width)) + "x" +
                               std::to_string(std::llround(region.height));
    request.captureRegion = region;
  } else {
    return;
  }
  env_.recorder->startRecording(request);
}

void LauncherController::finishDeviceStart() {
  isStartingDeviceRecording_ = false;
  applyState();
}

void LauncherController::startDeviceTarget(const DeviceRecordingTarget& target) {
  auto* services = env_.services;
  using Reason = LauncherServices::DiscoveryReason;
  if (!services->allowsRecording()) {
    services->endDeviceDiscovery(Reason::recording);
    return finishDeviceStart();
  }
  services->requestDeviceCameraAccess([weak = weak(), target](bool granted) {
    const auto self = weak.lock();
    if (!self) return;
    auto* services = self->env_.services;
    if (!granted) {
      services->endDeviceDiscovery(Reason::recording);
      services->refreshDeviceDiscovery();
      self->show(std::nullopt, false);
      return self->finishDeviceStart();
    }
    const int seconds = static_cast<int>(
        std::max<std::int64_t>(0, self->env_.defaults->integerForKey("countDownTimer")));
    const std::string name = cleanedText(target.name);
    self->countDown(seconds, name, [weak = self->weak(), target](bool goOn) {
      const auto self = weak.lock();
      if (!self) return;
      auto* services = self->env_.services;
      if (!goOn) {
        services->endDeviceDiscovery(Reason::recording);
        return self->finishDeviceStart();
      }
      services->showCountdownStarting();
      services->startDeviceRecording(
          target.deviceId, [weak, target](std::optional<LauncherServices::DeviceStartFailure> f) {
            const auto self = weak.lock();
            if (!self) return;
            auto* services = self->env_.services;
            if (!f) {
              if (const auto id = self->env_.defaults->stringForKey("recordingId")) {
                deviceKindsByRecordingId()[*id] = target.kind;
              }
              services->closeCountdown();
              services->showRecordingBar();
              return self->finishDeviceStart();
            }
            services->endDeviceDiscovery(Reason::recording);
            if (f->updateRequired) {
              services->closeCountdown();
            } else {
              self->showStartError(f->message, f->details);
            }
            self->finishDeviceStart();
          });
    });
  });
}

void LauncherController::countDown(int seconds, const std::string& name,
                                   std::function<void(bool)> done) {
  auto screen = screenUnderMouse(*env_.screens);
  if (!screen) {
    done(true);
    return;
  }
  // Cancel, Start now and the end of the time may all arrive: the first wins.
  auto once = std::make_shared<std::function<void(bool)>>(std::move(done));
  const auto resume = [once](bool goOn) {
    if (!*once) return;
    auto body = std::move(*once);
    *once = nullptr;
    body(goOn);
  };
  env_.services->showCountdown(
      seconds, "Recording " + name + " \u00B7 use it when this ends", screen->frame,
      [resume] { resume(false); }, [resume] { resume(true); });
  DispatchQueue::main().asyncAfter(std::chrono::seconds(seconds), [resume] { resume(true); });
}

void LauncherController::showStartError(const std::string& message, const std::string& details) {
  const std::string cleaned = cleanedText(message);
  auto* services = env_.services;
  const auto closedAt = services->countdownClosedAt();
  const bool onCard = services->countdownIsShowing() ||
                      (closedAt && Clock::current().now() - *closedAt < kCardGrace);
  if (onCard) {
    const auto weak = this->weak();
    services->showCountdownFailure(
        cleaned,
        [weak] {
          if (const auto self = weak.lock()) self->retryLastStart();
        },
        [weak, details] {
          if (const auto self = weak.lock()) self->copyStartErrorDetails(details);
        });
    return;
  }
  if (!externalBanners_.contains("startError")) externalOrder_.push_back("startError");
  externalBanners_["startError"] = LauncherBannerModel{
      "startError", design::BannerKind::error,
      "Couldn\u2019t start recording. Nothing was recorded.", cleaned, "Try again"};
  show(std::nullopt, true);
  services->announce("Couldn\u2019t start recording. " + cleaned, true);
}

void LauncherController::retryLastStart() {
  if (!lastStartTarget_) {
    show(std::nullopt, false);
    return;
  }
  if (!passesStartGate()) return;
  startRecording(*lastStartTarget_);
}

void LauncherController::copyStartErrorDetails(const std::string& details) {
  const std::string version = env_.version.empty() ? "?" : env_.version;
  const std::string build = env_.buildNumber.empty() ? "1" : env_.buildNumber;
  // Details can hold a service's answer; what leaves through the clipboard
  // follows the problem report's rules.
  env_.services->copyToClipboard(
      redactSensitiveLogContent(details + "\nQuendix " + version + " (" + build + ")"));
}

}  // namespace quendix::launcher
