#include <algorithm>
#include <map>

#include "foundation/DispatchQueue.h"
#include "launcher/LauncherController.h"
#include "launcher/LauncherState.h"
#include "launcher/RememberedSelection.h"

namespace quendix::launcher {

namespace {

const char* const kChosenCaption =
    "It\u2019s in front and outlined. Resize it from the label above the window.";
// The preview is set again after the camera had time to start.
constexpr auto kCameraSessionRetry = std::chrono::milliseconds(600);

std::string sizeText(double width, double height) {
  return "\u2066" + std::to_string(static_cast<long long>(width)) + " \u00D7 " +
         std::to_string(static_cast<long long>(height)) + "\u2069";
}

bool containsIgnoringCase(const std::string& text, const std::string& word) {
  std::string a = text;
  std::string b = word;
  std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::tolower(c); });
  std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return std::tolower(c); });
  return a.find(b) != std::string::npos;
}

// Quietly sets `flag` for the scope, restoring what it was.
class ApplyingScope {
 public:
  explicit ApplyingScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~ApplyingScope() { flag_ = saved_; }
  ApplyingScope(const ApplyingScope&) = delete;
  ApplyingScope& operator=(const ApplyingScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

// Displays and area.

void LauncherController::refreshDisplays() {
  const auto screens = env_.screens->screens();
  std::vector<LauncherOption> options;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const auto& screen = screens[i];
    if (!screen.displayUUID) continue;
    std::string detail =
        sizeText(screen.frame.width * screen.scale, screen.frame.height * screen.scale);
    if (i == 0 && screens.size() > 1) detail += " \u00B7 Main display";
    options.push_back({*screen.displayUUID, screen.name, detail});
  }
  model_.displays.set(options);

  const auto stored = env_.defaults->stringForKey("launcherDisplayUUID");
  std::optional<LauncherScreen> chosen =
      stored ? screenForDisplayUUID(*env_.screens, *stored) : std::nullopt;
  std::optional<std::string> caption;
  if (!chosen) {
    chosen = screenUnderMouse(*env_.screens);
    if (stored && chosen) {
      caption = "Your last display isn\u2019t connected. Using " + chosen->name + ".";
    }
  }
  ApplyingScope applying(isApplyingState_);
  std::string selected;
  if (chosen && chosen->displayUUID) {
    selected = *chosen->displayUUID;
  } else if (!options.empty()) {
    selected = options.front().id;
  }
  model_.selectedDisplay.set(selected);
  model_.displayCaption.set(caption);
}

void LauncherController::refreshArea() {
  const auto area = rememberedArea(*env_.defaults);
  const auto screen = area ? screenForDisplayUUID(*env_.screens, area->displayUUID) : std::nullopt;
  if (area && screen && screen->frame.intersection(area->rect)) {
    model_.areaSize.set(sizeText(area->rect.width, area->rect.height));
    model_.areaCaption.set("Last used area on " + screen->name);
  } else {
    model_.areaSize.set(std::nullopt);
    model_.areaCaption.set("");
  }
}

void LauncherController::selectedDisplayChanged(const std::string& id) {
  if (isApplyingState_) return;
  if (!screenForDisplayUUID(*env_.screens, id)) return;
  env_.defaults->set("launcherDisplayUUID", id);
  model_.displayCaption.set(std::nullopt);
}

// Windows.

void LauncherController::applyWindows(std::uint64_t generation,
                                      std::vector<OnScreenWindow> windows) {
  if (generation <= appliedListing_) return;
  if (!isShown_ || model_.mode.value() != CaptureMode::window) return;
  appliedListing_ = generation;
  windowCache_ = std::move(windows);
  if (generation == requestedListing_) model_.windowsLoading.set(false);
  refreshPicker();

  auto* services = env_.services;
  const auto chosen =
      chosenWindowID_
          ? std::find_if(windowCache_.begin(), windowCache_.end(),
                         [&](const OnScreenWindow& w) { return w.id == *chosenWindowID_; })
          : windowCache_.end();
  if (chosen != windowCache_.end()) {
    const OnScreenWindow window = *chosen;
    setWindowCard(window, true, kChosenCaption);
    if (services->windowTargetID() != window.id) services->showWindowTarget(window, false);
  } else {
    chosenWindowID_.reset();
    services->clearWindowTarget();
    const auto match = matchRememberedWindow(*env_.defaults, windowCache_);
    if (match && match->kind == RememberedWindowMatch::Kind::exact) {
      setWindowCard(match->window, false, "Last used. It stays where it is until you start.");
    } else if (match) {
      setWindowCard(match->window, false,
                    "\u201C" + match->missingLabel + "\u201D isn\u2019t open. Using " +
                        match->window.appName + "\u2019s front window instead.");
    } else {
      model_.window.set(std::nullopt);
      const auto remembered = rememberedWindow(*env_.defaults);
      model_.windowCaption.set(
          remembered ? remembered->appName + " isn\u2019t open. Choose a window to record." : "");
    }
  }
  applyState();
}

void LauncherController::setWindowCard(const OnScreenWindow& window, bool isChosen,
                                       const std::string& caption) {
  model_.window.set(LauncherWindowCard{
      window.id, window.appName, window.title.empty() ? window.appName : window.title,
      sizeText(window.frame.width, window.frame.height),
      env_.windows ? env_.windows->applicationIcon(window.pid) : nullptr, isChosen});
  model_.windowCaption.set(caption);
}

void LauncherController::windowTargetChanged(const OnScreenWindow& window) {
  for (auto& cached : windowCache_) {
    if (cached.id == window.id) cached = window;
  }
  const auto card = model_.window.value();
  if (!card || card->id != window.id) return;
  setWindowCard(window, card->isChosen, model_.windowCaption.value());
  if (card->isChosen) {
    rememberWindow(*env_.defaults, {window.bundleID.value_or(""), window.appName, window.title,
                                    Size{window.frame.width, window.frame.height}});
  }
}

void LauncherController::refreshPicker() {
  std::vector<PickerApp> apps;
  std::map<pid_t, std::size_t> index;
  std::map<pid_t, std::vector<OnScreenWindow>> groups;
  for (const auto& window : windowCache_) {
    if (!index.contains(window.pid)) {
      index[window.pid] = apps.size();
      PickerApp app;
      app.id = window.pid;
      app.name = window.appName;
      app.icon = env_.windows ? env_.windows->applicationIcon(window.pid) : nullptr;
      apps.push_back(std::move(app));
    }
    groups[window.pid].push_back(window);
    apps[index[window.pid]].windows.push_back(
        {window.id, window.title.empty() ? window.appName : window.title,
         sizeText(window.frame.width, window.frame.height), window.placementTag(),
         window.placement == OnScreenWindow::Placement::fullScreenElsewhere});
  }
  for (auto& app : apps) {
    const auto best = bestWindow(groups[app.id]);
    if (best) app.bestWindowID = best->id;
  }
  model_.pickerApps.set(apps);

  const auto match = matchRememberedWindow(*env_.defaults, windowCache_);
  if (match && match->kind == RememberedWindowMatch::Kind::exact) {
    const auto& w = match->window;
    const auto remembered = rememberedWindow(*env_.defaults);
    const bool sameSize = remembered && remembered->size &&
                          remembered->size->width == w.frame.width &&
                          remembered->size->height == w.frame.height;
    model_.pickerLastUsed.set(
        PickerLastUsed{w.id, w.title.empty() ? w.appName : w.title, w.appName,
                       sizeText(w.frame.width, w.frame.height), sameSize,
                       env_.windows ? env_.windows->applicationIcon(w.pid) : nullptr});
  } else {
    model_.pickerLastUsed.set(std::nullopt);
  }

  if (const auto card = model_.window.value()) {
    for (const auto& window : windowCache_) {
      if (window.id != card->id) continue;
      auto expanded = model_.pickerExpanded.value();
      if (expanded.insert(window.pid).second) model_.pickerExpanded.set(expanded);
      break;
    }
  }
}

void LauncherController::refreshPickerAccess() {
  auto* services = env_.services;
  if (!services->screenRecordingGranted()) {
    model_.pickerAccess.set(PickerAccess::screenRecordingOff);
  } else if (!services->accessibilityTrusted()) {
    model_.pickerAccess.set(PickerAccess::accessibilityOff);
  } else {
    model_.pickerAccess.set(PickerAccess::ok);
  }
}

// iPhone and iPad.

void LauncherController::refreshDeviceRows() {
  if (!isShown_ || model_.gate.value() != LauncherGate::ready ||
      model_.mode.value() != CaptureMode::device) {
    return;
  }
  auto* services = env_.services;
  const auto availability = services->deviceAvailability();
  ApplyingScope applying(isApplyingState_);
  std::vector<DeviceCaptureDevice> devices;
  if (availability.kind() == DeviceCaptureAvailability::Case::ready) {
    devices = services->captureDevices();
  }
  std::vector<LauncherOption> options;
  for (const auto& device : devices) {
    std::string title = cleanedText(device.name);
    if (device.kind != DeviceKind::unknown) {
      const std::string word(displayName(device.kind));
      if (!containsIgnoringCase(device.name, word)) title += " \u00B7 " + word;
    }
    options.push_back({device.id, title, std::nullopt});
  }
  model_.devices.setIfChanged(options);

  const auto listed = [&](const std::string& id) {
    return std::any_of(devices.begin(), devices.end(),
                       [&](const DeviceCaptureDevice& d) { return d.id == id; });
  };
  std::string choice;
  if (listed(model_.selectedDevice.value())) {
    choice = model_.selectedDevice.value();
  } else if (const auto stored = env_.defaults->stringForKey("launcherDeviceId");
             stored && listed(*stored)) {
    choice = *stored;
  } else if (!devices.empty()) {
    choice = devices.front().id;
  }
  model_.selectedDevice.setIfChanged(choice);

  std::string kindName = "iPhone or iPad";
  const auto chosen = std::find_if(devices.begin(), devices.end(),
                                   [&](const DeviceCaptureDevice& d) { return d.id == choice; });
  if (chosen != devices.end()) {
    kindName = std::string(displayName(chosen->kind));
  } else if (availability.kind() == DeviceCaptureAvailability::Case::needsUnlockOrTrust) {
    kindName = std::string(displayName(availability.deviceKind()));
  }
  model_.deviceKindName.setIfChanged(kindName);
  model_.deviceStatus.setIfChanged(deviceStatus(availability));
  applyState();
}

std::optional<DeviceCaptureDevice> LauncherController::selectedCaptureDevice() {
  for (const auto& device : env_.services->captureDevices()) {
    if (device.id == model_.selectedDevice.value()) return device;
  }
  return std::nullopt;
}

void LauncherController::selectedDeviceChanged(const std::string& id) {
  if (isApplyingState_ || id.empty()) return;
  env_.defaults->set("launcherDeviceId", id);
  nextTurn([](LauncherController& c) { c.refreshDeviceRows(); });
}

// Microphones, cameras, app sound.

void LauncherController::applyDevices(const RecordingDevicesSnapshot& snapshot, bool announce) {
  const auto previousMicrophone = model_.selectedMicrophone.value();
  const auto previousCamera = model_.selectedCamera.value();
  ApplyingScope applying(isApplyingState_);

  std::vector<LauncherOption> microphones;
  for (const auto& mic : snapshot.microphones) {
    const bool isDefault = snapshot.defaultMicrophone && snapshot.defaultMicrophone->id == mic.id;
    microphones.push_back(
        {mic.id, mic.name, isDefault ? std::optional<std::string>("Default") : std::nullopt});
  }
  microphones.push_back({std::string(kMicrophoneOff), "No microphone", std::nullopt});
  model_.microphones.setIfChanged(microphones);

  const auto listedMic = [&](const std::string& id) {
    return std::any_of(snapshot.microphones.begin(), snapshot.microphones.end(),
                       [&](const RecordingDevice& d) { return d.id == id; });
  };
  const std::string storedMic =
      env_.defaults->stringForKey("SelectedMicrophoneSource").value_or(std::string(kMicrophoneOff));
  std::string micChoice = storedMic;
  if (storedMic != kMicrophoneOff && !listedMic(storedMic)) {
    std::optional<RecordingDevice> fallback = snapshot.defaultMicrophone;
    if (!fallback && !snapshot.microphones.empty()) fallback = snapshot.microphones.front();
    micChoice = fallback ? fallback->id : std::string(kMicrophoneOff);
    if (announce) {
      model_.microphoneCaption.set(fallback ? "Your microphone isn\u2019t connected. Using " +
                                                  fallback->name + "."
                                            : std::string("Your microphone isn\u2019t connected."));
      env_.defaults->set("SelectedMicrophoneSource", micChoice);
    }
  }
  model_.selectedMicrophone.set(micChoice);

  std::vector<LauncherOption> cameras;
  for (const auto& camera : snapshot.cameras) cameras.push_back({camera.id, camera.name, {}});
  cameras.push_back({std::string(kCameraOff), "No camera", std::nullopt});
  model_.cameras.setIfChanged(cameras);

  const std::string storedCamera =
      env_.defaults->stringForKey("SelectedCameraSource").value_or(std::string(kCameraOff));
  std::string cameraChoice = storedCamera;
  const bool cameraListed =
      std::any_of(snapshot.cameras.begin(), snapshot.cameras.end(),
                  [&](const RecordingDevice& d) { return d.id == storedCamera; });
  if (storedCamera != kCameraOff && !cameraListed) {
    cameraChoice = std::string(kCameraOff);
    if (announce) {
      model_.cameraCaption.set("Your camera isn\u2019t connected.");
      env_.defaults->set("SelectedCameraSource", cameraChoice);
      env_.services->postNotification("cameraCapturePreferenceChanged");
    }
  }
  model_.selectedCamera.set(cameraChoice);

  if (announce && isShown_ && (micChoice != previousMicrophone || cameraChoice != previousCamera)) {
    refreshAppSoundCaption(model_.microphoneIsOn());
    updateLivePreviews();
  }
}

void LauncherController::loadFreshDevices() {
  env_.services->loadDevices([weak = weak()](RecordingDevicesSnapshot snapshot) {
    const auto self = weak.lock();
    if (self && self->isShown_) self->applyDevices(snapshot, true);
  });
}

void LauncherController::refreshDeviceAccess() {
  model_.microphoneAccess.set(env_.services->microphoneAccess());
  model_.cameraAccess.set(env_.services->cameraAccess());
  applyState();
}

void LauncherController::refreshAppSoundCaption(bool microphoneOn) {
  if (!model_.systemAudioOn.value()) {
    model_.systemAudioCaption.set(std::nullopt);
    return;
  }
  const bool headphones = env_.services->outputIsHeadphones().value_or(false);
  model_.systemAudioCaption.set(microphoneOn && !headphones
                                    ? std::optional<std::string>(cleanedText(appSoundCaption()))
                                    : std::nullopt);
}

void LauncherController::refreshCameraSession() {
  const std::uint64_t work = ++cameraSessionWork_;
  const auto session = [this] {
    return model_.cameraIsOn() ? env_.services->cameraPreviewSession() : nullptr;
  };
  model_.cameraSession.set(session());
  DispatchQueue::main().asyncAfter(kCameraSessionRetry, [weak = weak(), work, session] {
    const auto self = weak.lock();
    if (!self || self->cameraSessionWork_ != work || !self->isShown_) return;
    self->model_.cameraSession.set(session());
  });
}

void LauncherController::selectedMicrophoneChanged(const std::string& id) {
  if (isApplyingState_) return;
  env_.defaults->set("SelectedMicrophoneSource", id);
  model_.microphoneCaption.set(std::nullopt);
  refreshAppSoundCaption(id != kMicrophoneOff);
  updateLivePreviews();
}

void LauncherController::selectedCameraChanged(const std::string& id) {
  if (isApplyingState_) return;
  env_.defaults->set("SelectedCameraSource", id);
  model_.cameraCaption.set(std::nullopt);
  if (id != kCameraOff) env_.defaults->set("cameraPreviewHidden", false);
  env_.services->postNotification("cameraCapturePreferenceChanged");
  refreshCameraSession();
}

void LauncherController::systemAudioChanged(bool on) {
  if (isApplyingState_) return;
  env_.defaults->set("systemAudioEnabled", on);
  refreshAppSoundCaption(model_.microphoneIsOn());
}

}  // namespace quendix::launcher
