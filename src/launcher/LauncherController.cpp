#include "launcher/LauncherController.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "foundation/DispatchQueue.h"
#include "launcher/LauncherState.h"
#include "launcher/RememberedSelection.h"
#include "logging/PortCheck.h"

namespace quendix::launcher {

namespace {

constexpr double kPanelMargin = 6;
constexpr double kPanelSideInset = 12;
constexpr double kPanelSlideOffset = 4;
// Our windows above this level (menus, tooltips) do not close the launcher.
constexpr int kTopmostOwnLevel = 100;

const char* const kChosenCaption =
    "It\u2019s in front and outlined. Resize it from the label above the window.";

DispatchQueue& launcherQueue() {
  static DispatchQueue queue("com.quendix.launcher.background");
  return queue;
}

BottomLeftOriginRect clampInto(BottomLeftOriginRect r, const BottomLeftOriginRect& bounds,
                               double margin) {
  const double minX = bounds.minX() + margin;
  const double maxX = bounds.maxX() - margin;
  const double minY = bounds.minY() + margin;
  const double maxY = bounds.maxY() - margin;
  r.x = std::max(minX, std::min(r.x, maxX - r.width));
  r.y = std::max(minY, std::min(r.y, maxY - r.height));
  return r;
}

BottomLeftOriginRect roundedOut(const BottomLeftOriginRect& r) {
  const double x = std::floor(r.x);
  const double y = std::floor(r.y);
  return {x, y, std::ceil(r.maxX()) - x, std::ceil(r.maxY()) - y};
}

}  // namespace

std::vector<std::string> LauncherController::Environment::missing() const {
  return PortCheck()
      .require(defaults, "defaults")
      .require(screens, "screens")
      .require(windows, "windows")
      .require(panel, "panel")
      .require(services, "services")
      .require(recorder, "recorder")
      .require(monitors, "monitors")
      .missing();
}

std::shared_ptr<LauncherController> LauncherController::make(Environment environment) {
  std::shared_ptr<LauncherController> controller(new LauncherController(std::move(environment)));
  controller->setUp();
  return controller;
}

LauncherController::LauncherController(Environment environment) : env_(std::move(environment)) {
  if (!env_.background) {
    env_.background = [](std::function<void()> block) { launcherQueue().async(std::move(block)); };
  }
  if (!env_.freeSpace) env_.freeSpace = [] { return freeDiskSpace(); };
  if (env_.ownPID == 0) env_.ownPID = ::getpid();
}

LauncherController::~LauncherController() = default;

void LauncherController::nextTurn(std::function<void(LauncherController&)> body) {
  DispatchQueue::main().async([weak = weak(), body = std::move(body)] {
    if (const auto self = weak.lock()) body(*self);
  });
}

void LauncherController::setUp() {
  const auto weak = this->weak();
  const auto with = [weak](auto body) {
    return [weak, body](auto&&... args) {
      if (const auto self = weak.lock()) body(*self, args...);
    };
  };
  LauncherActions actions;
  actions.start = with([](LauncherController& c) { c.start(); });
  actions.chooseWindow = with([](LauncherController& c, std::uint32_t id) { c.chooseWindow(id); });
  actions.openPicker = with([](LauncherController& c) { c.openPicker(); });
  actions.closePicker = with([](LauncherController& c) { c.closePicker(); });
  actions.selectArea = with([](LauncherController& c) {
    c.hide(false);
    c.env_.services->beginAreaSelection();
  });
  actions.signIn = with([](LauncherController& c) {
    c.hide(false);
    c.env_.services->showSetupOrSignIn();
  });
  const auto finishSetup = [](LauncherController& c) {
    c.hide(false);
    c.env_.services->showSetupAtPendingAnchor();
  };
  actions.finishSetup = with(finishSetup);
  actions.setupStep = with([finishSetup](LauncherController& c, const std::string& id) {
    if (id == "consent") {
      finishSetup(c);
    } else {
      c.env_.services->requestSetupPermission(id);
    }
  });
  actions.allowMicrophone = with([](LauncherController& c) { c.requestDeviceAccess(false); });
  actions.allowCamera = with([](LauncherController& c) { c.requestDeviceAccess(true); });
  auto* services = env_.services;
  actions.allowAccessibility = [services] {
    services->openPrivacyPane(PrivacyPane::accessibility);
  };
  actions.openScreenRecordingSettings = [services] {
    services->openPrivacyPane(PrivacyPane::screenRecording);
  };
  actions.bannerAction =
      with([](LauncherController& c, const std::string& id) { c.bannerAction(id); });
  actions.retryWorkspaces = [services] { services->refreshWorkspaces(); };
  actions.workspaceMenu = [weak] {
    const auto self = weak.lock();
    return self ? self->workspaceMenu() : std::vector<MenuEntry>{};
  };
  actions.showUpload = [services] { services->showUploads(); };
  actions.openSettings = with([](LauncherController& c) {
    c.hide(false);
    c.env_.services->openSettings();
  });
  actions.openHelp = with([](LauncherController& c) {
    c.hide(false);
    c.env_.services->openHelp();
  });
  actions.moreMenu = [services] { return services->moreMenu(); };
  actions.close = with([](LauncherController& c) { c.hide(false); });
  model_.actions = std::move(actions);

  // The views' own choices; writes the controller makes itself are guarded
  // by `isApplyingState_`.
  subscriptions_.push_back(model_.mode.subscribeToChanges(
      with([](LauncherController& c, CaptureMode mode) { c.captureModeChanged(mode); })));
  subscriptions_.push_back(model_.selectedDevice.subscribeToChanges(
      with([](LauncherController& c, const std::string& id) { c.selectedDeviceChanged(id); })));
  subscriptions_.push_back(model_.selectedDisplay.subscribeToChanges(
      with([](LauncherController& c, const std::string& id) { c.selectedDisplayChanged(id); })));
  subscriptions_.push_back(model_.selectedMicrophone.subscribeToChanges(
      with([](LauncherController& c, const std::string& id) { c.selectedMicrophoneChanged(id); })));
  subscriptions_.push_back(model_.selectedCamera.subscribeToChanges(
      with([](LauncherController& c, const std::string& id) { c.selectedCameraChanged(id); })));
  subscriptions_.push_back(model_.systemAudioOn.subscribeToChanges(
      with([](LauncherController& c, bool on) { c.systemAudioChanged(on); })));
  subscriptions_.push_back(model_.pickerQuery.subscribeToChanges(
      with([](LauncherController& c, const std::string&) { c.model_.pickerHighlight.set({}); })));

  env_.panel->setContentSizeChanged(with([](LauncherController& c) { c.refitPanel(); }));
}

// Outside changes.

void LauncherController::permissionsChanged() {
  nextTurn([](LauncherController& c) {
    if (c.isShown_) c.refreshDeviceAccess();
  });
}

void LauncherController::setupStatusesChanged() {
  nextTurn([](LauncherController& c) {
    if (c.isShown_) c.applyGate();
  });
}

void LauncherController::updaterChanged() {
  nextTurn([](LauncherController& c) { c.applyState(); });
}

void LauncherController::networkChanged() {
  nextTurn([](LauncherController& c) { c.applyState(); });
}

void LauncherController::uploadsChanged() {
  applyState();
}

void LauncherController::authStateChanged() {
  if (isShown_) refreshSources();
}

void LauncherController::screensChanged() {
  if (isShown_) refreshDisplays();
}

void LauncherController::deviceDiscoveryChanged() {
  refreshDeviceRows();
}

void LauncherController::workspaceTargetChanged() {
  refreshWorkspace();
}

void LauncherController::captureModeChanged(CaptureMode mode) {
  if (isApplyingState_) return;
  rememberCaptureMode(*env_.defaults, mode);
  nextTurn([mode](LauncherController& c) {
    if (mode == CaptureMode::window) {
      c.loadWindows();
    } else {
      c.env_.services->clearWindowTarget();
      c.chosenWindowID_.reset();
    }
    c.updateDeviceDiscovery();
    c.updateLivePreviews();
    c.applyState();
  });
}

// Showing and hiding.

void LauncherController::show(std::optional<BottomLeftOriginRect> anchor, bool keepsChosenWindow) {
  if (!keepsChosenWindow && !isShown_) chosenWindowID_.reset();
  if (!isShown_) model_.page.set(LauncherPage::main);
  refreshSources();
  env_.panel->fitKeepingTop();
  if (!anchor) anchor = env_.services->statusItemAnchor();
  place(anchor);
  const bool wasShown = isShown_;
  isShown_ = true;
  // The sources were refreshed while still closed, when the setup checklist
  // is not watched; watch it now that it shows.
  if (!wasShown && model_.gate.value() == LauncherGate::setupIncomplete) applyGate();
  env_.services->setStatusItemHighlighted(true);
  if (wasShown && env_.panel->isVisible()) {
    env_.panel->makeKeyAndOrderFront();
  } else {
    env_.panel->present(kPanelSlideOffset);
  }
  installEventMonitors();
  updateLivePreviews();
  measureFreeSpace();
  updateDeviceDiscovery();
  if (model_.mode.value() == CaptureMode::window) loadWindows();
  env_.services->refreshWorkspaces();
}

void LauncherController::place(std::optional<BottomLeftOriginRect> anchor) {
  const auto frame = env_.panel->frame();
  const double w = frame.width;
  const double h = frame.height;
  std::optional<LauncherScreen> screen;
  if (anchor) {
    for (const auto& s : env_.screens->screens()) {
      if (s.frame.intersection(*anchor)) {
        screen = s;
        break;
      }
    }
  }
  if (!screen) screen = screenUnderMouse(*env_.screens);
  if (!screen) return;
  const BottomLeftOriginRect visible = screen->visibleFrame;
  double x = 0;
  double top = 0;
  if (anchor) {
    x = anchor->midX() - w / 2;
    top = anchor->minY();
  } else {
    x = visible.maxX() - w - kPanelSideInset;
    top = visible.maxY();
  }
  const BottomLeftOriginRect placed{x, top - kPanelMargin - h, w, h};
  env_.panel->setFrame(roundedOut(clampInto(placed, visible, kPanelMargin)));
}

void LauncherController::refitPanel() {
  if (!isShown_) return;
  env_.panel->fitKeepingTop();
  auto frame = env_.panel->frame();
  std::optional<LauncherScreen> screen;
  for (const auto& s : env_.screens->screens()) {
    if (s.frame.intersection(frame)) {
      screen = s;
      break;
    }
  }
  if (!screen) return;
  const double lowest = screen->visibleFrame.minY() + kPanelMargin;
  if (frame.minY() < lowest) {
    frame.y = lowest;
    env_.panel->setFrame(frame);
  }
}

void LauncherController::hide(bool keepingCamera) {
  if (!isShown_) return;
  isShown_ = false;
  env_.services->setStatusItemHighlighted(false);
  if (env_.monitors) env_.monitors->remove();
  env_.services->stopMicrophoneLevel();
  model_.micLevel.setLevel(0);
  model_.cameraSession.set(nullptr);
  ++cameraSessionWork_;
  env_.services->cameraBubbleLauncherClosed(keepingCamera);
  model_.isStarting.set(false);
  model_.pickerQuery.set("");
  model_.pickerHighlight.set(std::nullopt);
  env_.services->endDeviceDiscovery(LauncherServices::DiscoveryReason::launcher);
  if (observesSetup_) {
    observesSetup_ = false;
    env_.services->stopObservingSetup();
  }
  env_.services->clearWindowTarget();
  env_.panel->dismiss([weak = weak()] {
    const auto self = weak.lock();
    return self && !self->isShown_;
  });
}

void LauncherController::installEventMonitors() {
  if (!env_.monitors) return;
  env_.monitors->remove();
  const auto weak = this->weak();
  env_.monitors->install(
      LauncherEventHandlers{[weak] {
                              if (const auto self = weak.lock()) self->handleOutsideClick();
                            },
                            [weak](const std::optional<LauncherClickedWindow>& window) {
                              if (const auto self = weak.lock()) self->handleLocalClick(window);
                            },
                            [weak](LauncherKey key) {
                              const auto self = weak.lock();
                              return self && self->handleKeyDown(key);
                            }});
}

void LauncherController::handleOutsideClick() {
  nextTurn([](LauncherController& c) { c.hide(false); });
}

void LauncherController::handleLocalClick(const std::optional<ClickedWindow>& window) {
  if (!window || window->isLauncherPanel || window->level > kTopmostOwnLevel) return;
  if (window->className.find("Menu") != std::string::npos ||
      window->className.find("StatusBar") != std::string::npos || window->isWindowHighlight) {
    return;
  }
  hide(false);
}

bool LauncherController::handleKeyDown(Key key) {
  if (key == Key::other || !env_.panel->isKey() || model_.page.value() != LauncherPage::picker) {
    return false;
  }
  moveWindowHighlight(key == Key::down ? 1 : -1);
  return true;
}

void LauncherController::moveWindowHighlight(int step) {
  const auto lastUsed = model_.pickerLastUsed.value();
  const auto order = pickerHighlightOrder(pickerVisibleRows(model_), lastUsed);
  if (order.empty()) return;
  const auto current = model_.pickerHighlight.value();
  const auto at = current ? std::find(order.begin(), order.end(), *current) : order.end();
  std::size_t index = 0;
  if (at == order.end()) {
    index = step > 0 ? 0 : order.size() - 1;
  } else {
    const auto moved = static_cast<long long>(at - order.begin()) + step;
    index = static_cast<std::size_t>(
        std::clamp<long long>(moved, 0, static_cast<long long>(order.size()) - 1));
  }
  const std::uint32_t id = order[index];
  model_.pickerHighlight.set(id);
  for (const auto& window : windowCache_) {
    if (window.id != id) continue;
    env_.services->announce(window.appName + ", " +
                                (window.title.empty() ? window.appName : window.title) + ", " +
                                window.spokenSize(),
                            false);
    break;
  }
}

// Windows.

void LauncherController::chooseWindow(std::uint32_t id) {
  const auto found = std::find_if(windowCache_.begin(), windowCache_.end(),
                                  [id](const OnScreenWindow& w) { return w.id == id; });
  if (found == windowCache_.end() ||
      found->placement == OnScreenWindow::Placement::fullScreenElsewhere) {
    return;
  }
  const OnScreenWindow window = *found;
  chosenWindowID_ = id;
  rememberWindow(*env_.defaults, {window.bundleID.value_or(""), window.appName, window.title,
                                  Size{window.frame.width, window.frame.height}});
  setWindowCard(window, true, kChosenCaption);
  model_.page.set(LauncherPage::main);
  model_.pickerQuery.set("");
  model_.pickerHighlight.set(std::nullopt);
  env_.services->showWindowTarget(window, true);
  env_.services->announce(window.appName + ", " +
                              (window.title.empty() ? window.appName : window.title) + ", " +
                              window.spokenSize() + ". In front and outlined.",
                          false);
  applyState();
}

void LauncherController::openPicker() {
  model_.pickerQuery.set("");
  model_.pickerHighlight.set(std::nullopt);
  model_.page.set(LauncherPage::picker);
  loadWindows();
}

void LauncherController::closePicker() {
  model_.pickerQuery.set("");
  model_.pickerHighlight.set(std::nullopt);
  model_.page.set(LauncherPage::main);
}

void LauncherController::loadWindows() {
  model_.windowsLoading.set(true);
  refreshPickerAccess();
  const auto weak = this->weak();
  env_.services->setWindowTargetHandlers(
      [weak] {
        if (const auto self = weak.lock()) {
          self->chosenWindowID_.reset();
          self->loadWindows();
        }
      },
      [weak](const OnScreenWindow& window) {
        if (const auto self = weak.lock()) self->windowTargetChanged(window);
      });
  const std::uint64_t generation = ++requestedListing_;
  const bool granted = env_.services->screenRecordingGranted();
  auto source = env_.windows;
  env_.background([weak, generation, granted, source] {
    std::vector<OnScreenWindow> windows;
    if (granted && source) windows = listOnScreenWindows(*source);
    DispatchQueue::main().async([weak, generation, windows = std::move(windows)]() mutable {
      if (const auto self = weak.lock()) self->applyWindows(generation, std::move(windows));
    });
  });
}

// Banners and state.

void LauncherController::bannerAction(const std::string& id) {
  auto* services = env_.services;
  if (id == "permission.screen") return services->openPrivacyPane(PrivacyPane::screenRecording);
  if (id == "permission.accessibility") {
    return services->openPrivacyPane(PrivacyPane::accessibility);
  }
  if (id == "permission.input") return services->openPrivacyPane(PrivacyPane::inputMonitoring);
  if (id == "update") {
    services->allowsRecording();
    return;
  }
  if (id == "device.camera") return services->openPrivacyPane(PrivacyPane::camera);
  externalBanners_.erase(id);
  std::erase(externalOrder_, id);
  applyState();
  if (id == "startError") retryLastStart();
}

void LauncherController::showWorkspaceForbidden(const std::optional<std::string>& message) {
  const auto target = env_.services->workspaceState().target;
  forbiddenWorkspaceID_ = target ? std::optional<std::string>(target->teamID) : std::nullopt;
  const std::string title =
      target && target->teamName
          ? "You can\u2019t record in " + *target->teamName + ". Choose another workspace."
          : "You can\u2019t record in this workspace. Choose another workspace.";
  LauncherBannerModel banner{
      "forbidden", design::BannerKind::warning, title,
      message ? std::optional<std::string>(cleanedText(*message)) : std::nullopt, std::nullopt};
  if (!externalBanners_.contains("forbidden")) externalOrder_.push_back("forbidden");
  externalBanners_["forbidden"] = std::move(banner);
  show(std::nullopt, true);
}

std::vector<LauncherBannerModel> LauncherController::orderedExternalBanners() const {
  std::vector<LauncherBannerModel> out;
  for (const auto& id : externalOrder_) {
    if (const auto found = externalBanners_.find(id); found != externalBanners_.end()) {
      out.push_back(found->second);
    }
  }
  return out;
}

void LauncherController::applyGate() {
  auto* services = env_.services;
  GateInputs inputs;
  inputs.appSignedIn = services->appSignedIn();
  inputs.authSignedIn = inputs.appSignedIn || services->authSignedIn();
  inputs.hasAgreedToRecording = services->hasAgreedToRecording();
  inputs.email = services->accountEmail();
  inputs.statuses = services->setupStatuses();
  const auto gate = launcherGate(inputs);
  model_.gate.setIfChanged(gate);
  if (gate == LauncherGate::setupIncomplete) {
    if (!observesSetup_ && isShown_) {
      observesSetup_ = true;
      services->startObservingSetup();
    }
    model_.setupSteps.set(launcherSetupSteps(inputs));
  } else if (observesSetup_) {
    observesSetup_ = false;
    services->stopObservingSetup();
  }
}

void LauncherController::applyState() {
  auto* services = env_.services;
  StateInputs in;
  in.mode = model_.mode.value();
  if (in.mode != CaptureMode::device) {
    in.screenRecordingGranted = services->screenRecordingGranted();
    in.accessibilityTrusted = services->accessibilityTrusted();
    in.inputMonitoringGranted = services->inputMonitoringGranted();
  } else {
    in.screenRecordingGranted = services->screenRecordingGranted();
    in.deviceCaption =
        deviceStartCaption(services->deviceAvailability(), model_.selectedDevice.value());
  }
  in.updateRequired = services->updateRequired();
  in.online = services->isOnline();
  in.freeBytes = freeBytes_;
  in.externalBanners = orderedExternalBanners();
  in.lifecycle = services->recordingLifecycle();
  in.startingDeviceRecording = isStartingDeviceRecording_;
  in.uploads = services->uploadJobs();
  const auto out = launcherState(in);
  model_.sourcesDisabled.set(out.sourcesDisabled);
  model_.banners.setIfChanged(out.banners);
  model_.startDisabledReason.setIfChanged(out.startDisabledReason);
  model_.uploadStrip.set(out.uploadStrip);
}

void LauncherController::measureFreeSpace() {
  if (isMeasuringFreeSpace_) return;
  isMeasuringFreeSpace_ = true;
  auto measure = env_.freeSpace;
  env_.background([weak = weak(), measure] {
    const auto bytes = measure();
    DispatchQueue::main().async([weak, bytes] {
      if (const auto self = weak.lock()) self->storeFreeBytes(bytes);
    });
  });
}

void LauncherController::storeFreeBytes(std::optional<std::int64_t> bytes) {
  isMeasuringFreeSpace_ = false;
  if (bytes == freeBytes_) return;
  freeBytes_ = bytes;
  applyState();
}

void LauncherController::refreshSources() {
  const bool wasApplying = isApplyingState_;
  isApplyingState_ = true;
  auto* services = env_.services;
  applyGate();
  model_.mode.set(rememberedCaptureMode(*env_.defaults));
  model_.openShortcut.set(services->openLauncherShortcutText());
  refreshWorkspace();
  refreshDisplays();
  refreshArea();
  if (const auto cached = services->cachedDevices()) applyDevices(*cached, false);
  loadFreshDevices();
  refreshDeviceAccess();
  model_.systemAudioSupported.set(true);
  model_.systemAudioOn.set(env_.defaults->boolForKey("systemAudioEnabled"));
  refreshAppSoundCaption(model_.microphoneIsOn());
  applyState();
  if (isShown_) updateDeviceDiscovery();
  isApplyingState_ = wasApplying;
}

void LauncherController::updateLivePreviews() {
  if (!isShown_) return;
  auto* services = env_.services;
  if (model_.microphoneIsOn()) {
    services->startMicrophoneLevel(model_.selectedMicrophone.value(), [weak = weak()](float level) {
      if (const auto self = weak.lock()) {
        self->model_.micLevel.setLevel(level);
      }
    });
  } else {
    services->stopMicrophoneLevel();
    model_.micLevel.setLevel(0);
  }
  if (model_.mode.value() == CaptureMode::device) {
    services->cameraBubbleLauncherClosed(false);
  } else {
    services->cameraBubbleLauncherOpened();
  }
  refreshCameraSession();
}

void LauncherController::updateDeviceDiscovery() {
  auto* services = env_.services;
  if (isShown_ && model_.gate.value() == LauncherGate::ready &&
      model_.mode.value() == CaptureMode::device) {
    services->beginDeviceDiscovery(LauncherServices::DiscoveryReason::launcher);
    refreshDeviceRows();
  } else {
    services->endDeviceDiscovery(LauncherServices::DiscoveryReason::launcher);
  }
}

void LauncherController::requestDeviceAccess(bool camera) {
  if (camera) {
    env_.services->requestCameraAccess();
  } else {
    env_.services->requestMicrophoneAccess();
  }
  DispatchQueue::main().asyncAfter(std::chrono::seconds(1), [weak = weak()] {
    const auto self = weak.lock();
    if (!self) return;
    self->refreshDeviceAccess();
    if (const auto cached = self->env_.services->cachedDevices()) {
      self->applyDevices(*cached, false);
    }
    self->loadFreshDevices();
    self->updateLivePreviews();
  });
}

// Workspace.

void LauncherController::refreshWorkspace() {
  const auto state = env_.services->workspaceState();
  if (state.target) {
    std::string name = "Your workspace";
    if (state.target->teamName) {
      name = *state.target->teamName;
    } else {
      for (const auto& w : state.workspaces) {
        if (w.id == state.target->teamID) {
          name = w.name;
          break;
        }
      }
    }
    model_.workspaceValue.set(
        state.target->projectName ? name + " \u203A " + *state.target->projectName : name);
  } else {
    model_.workspaceValue.set("");
  }
  model_.workspaceLoading.set(!state.target && !state.lastError);
  model_.workspaceFailed.set(state.lastError.has_value() && !state.target);
  // A refusal while no workspace was chosen names none; the next workspace
  // that is chosen ends it too, or the banner would never go.
  const bool refusedOther = forbiddenWorkspaceID_
                                ? (!state.target || state.target->teamID != *forbiddenWorkspaceID_)
                                : state.target.has_value();
  if (externalBanners_.contains("forbidden") && refusedOther) {
    forbiddenWorkspaceID_.reset();
    externalBanners_.erase("forbidden");
    std::erase(externalOrder_, std::string("forbidden"));
  }
  applyState();
}

std::vector<MenuEntry> LauncherController::workspaceMenu() {
  const auto state = env_.services->workspaceState();
  std::vector<MenuEntry> entries;
  if (state.workspaces.empty()) {
    MenuEntry entry;
    entry.title = state.lastError ? "Couldn\u2019t load workspaces" : "Loading workspaces\u2026";
    entry.isEnabled = false;
    entry.action = [] {};
    entries.push_back(std::move(entry));
    return entries;
  }
  auto* services = env_.services;
  for (const auto& workspace : state.workspaces) {
    MenuEntry entry;
    entry.title = workspace.name;
    entry.isChecked = state.target && state.target->teamID == workspace.id;
    entry.isEnabled = workspace.canRecord;
    if (!workspace.canRecord) entry.toolTip = "You can\u2019t record in this workspace.";
    entry.action = [services, id = workspace.id] { services->switchWorkspace(id); };
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace quendix::launcher
