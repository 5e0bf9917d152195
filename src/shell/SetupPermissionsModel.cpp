#include "shell/SetupPermissionsModel.h"

#include <algorithm>

#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"

namespace quendix {

namespace {

using Status = SetupPermissionStatus;
using Authorization = SetupPermissionsModel::Authorization;

Status fromAuthorization(Authorization authorization) {
  switch (authorization) {
    case Authorization::authorized:
      return Status::allowed;
    case Authorization::denied:
    case Authorization::restricted:
      return Status::turnedOff;
    case Authorization::notDetermined:
      break;
  }
  return Status::notAllowed;
}

SetupPermissionsModel::Statuses allChecking() {
  SetupPermissionsModel::Statuses statuses;
  for (auto permission : allSetupPermissions()) statuses[permission] = Status::checking;
  return statuses;
}

}  // namespace

SetupPermissionsModel::SetupPermissionsModel(Ports ports, UserDefaults& defaults,
                                             design::Announcer& announcer,
                                             std::optional<Statuses> previewStatuses)
    : statuses(previewStatuses ? *previewStatuses : allChecking()),
      ports_(std::move(ports)),
      defaults_(defaults),
      announcer_(announcer),
      isPreview_(previewStatuses.has_value()),
      alive_(std::make_shared<bool>(true)) {}

SetupPermissionsModel::~SetupPermissionsModel() {
  *alive_ = false;
  activationObserver_.reset();
  timer_.reset();
}

SetupPermissionsModel::Ports SetupPermissionsModel::systemPorts(PermissionsManager& manager,
                                                                PermissionsManager::Probes probes) {
  Ports ports;
  ports.screenCapturePreflight = probes.screenCapturePreflight;
  ports.accessibilityTrusted = probes.accessibilityTrusted;
  ports.canCreateEventTap = probes.canCreateEventTap;
  // A sound server out of reach is "not allowed", never "turned off": no
  // setting here switches the microphone off for one program.
  ports.microphoneAuthorization = [probe = probes.microphoneAuthorized] {
    return probe && probe() ? Authorization::authorized : Authorization::notDetermined;
  };
  ports.cameraAuthorization = probes.cameraAuthorization;
  ports.requestMicrophone = [&manager](std::function<void(bool)> done) {
    manager.requestMicrophonePermission();
    done(true);
  };
  ports.requestCamera = probes.requestCameraAccess;
  ports.openPrivacySettings = [&manager](const std::string& anchor) {
    manager.openPrivacySettings(anchor);
  };
  ports.recheckAllPermissions = [&manager] { manager.recheckAllPermissions(); };
  return ports;
}

void SetupPermissionsModel::startObserving() {
  ++viewers_;
  if (isPreview_ || timer_) return;
  refresh();
  timer_ = std::make_unique<DispatchTimer>(DispatchQueue::main(), kRefreshInterval,
                                           std::chrono::milliseconds(0), [this] { refresh(); });
  timer_->start();
  if (ports_.observeActivation)
    activationObserver_ = ports_.observeActivation([this, alive = alive_] {
      if (*alive) refreshAfterActivation();
    });
}

void SetupPermissionsModel::stopObserving() {
  viewers_ = std::max(0, viewers_ - 1);
  if (viewers_ != 0) return;
  timer_.reset();
  activationObserver_.reset();
}

SetupPermissionsModel::Statuses SetupPermissionsModel::probe() const {
  auto yes = [](const std::function<bool()>& f) { return f && f(); };
  Statuses next;
  next[SetupPermission::screenRecording] =
      yes(ports_.screenCapturePreflight) ? Status::allowed : Status::notAllowed;
  next[SetupPermission::accessibility] =
      yes(ports_.accessibilityTrusted) ? Status::allowed : Status::notAllowed;
  if (yes(ports_.canCreateEventTap)) {
    next[SetupPermission::inputMonitoring] = Status::allowed;
  } else {
    const auto access =
        ports_.listenEventAccess ? ports_.listenEventAccess() : ListenEventAccess::denied;
    next[SetupPermission::inputMonitoring] =
        access == ListenEventAccess::granted ? Status::needsRestart : Status::notAllowed;
  }
  next[SetupPermission::microphone] =
      fromAuthorization(ports_.microphoneAuthorization ? ports_.microphoneAuthorization()
                                                       : Authorization::notDetermined);
  next[SetupPermission::camera] = fromAuthorization(
      ports_.cameraAuthorization ? ports_.cameraAuthorization() : Authorization::notDetermined);
  return next;
}

void SetupPermissionsModel::refresh() {
  if (isPreview_) return;
  const Statuses next = probe();
  const Statuses previous = statuses.value();
  if (next != previous) {
    for (auto permission : allSetupPermissions()) {
      const auto old = previous.find(permission);
      if (old == previous.end() || old->second == Status::checking) continue;
      const auto now = next.at(permission);
      if (now != old->second)
        announcer_.announce(systemName(permission) + " " + spokenText(now),
                            design::Announcer::Priority::medium);
    }
    statuses.set(next);
    if (ports_.recheckAllPermissions) ports_.recheckAllPermissions();
  }
  if (next.at(SetupPermission::screenRecording) == Status::allowed)
    suggestsScreenRestart.setIfChanged(false);
}

void SetupPermissionsModel::refreshAfterActivation() {
  refresh();
  const auto asked = requested();
  if (std::find(asked.begin(), asked.end(), rawValue(SetupPermission::screenRecording)) ==
      asked.end())
    return;
  if (statuses.value().at(SetupPermission::screenRecording) == Status::allowed) return;
  suggestsScreenRestart.setIfChanged(true);
}

std::vector<std::string> SetupPermissionsModel::requested() const {
  std::vector<std::string> out;
  if (const auto array = defaults_.arrayForKey(kRequestedKey))
    for (const auto& value : *array)
      if (const auto* text = value.asString()) out.push_back(*text);
  return out;
}

void SetupPermissionsModel::markRequested(SetupPermission permission) {
  auto asked = requested();
  const std::string raw(rawValue(permission));
  if (std::find(asked.begin(), asked.end(), raw) == asked.end()) asked.push_back(raw);
  DefaultsValue::Array array;
  for (auto& value : asked) array.emplace_back(std::move(value));
  defaults_.set(kRequestedKey, std::move(array));
}

std::function<void(bool)> SetupPermissionsModel::refreshOnMain() {
  return [this, alive = alive_](bool) {
    DispatchQueue::main().async([this, alive] {
      if (*alive) refresh();
    });
  };
}

void SetupPermissionsModel::request(SetupPermission permission) {
  const auto asked = requested();
  const bool askedBefore =
      std::find(asked.begin(), asked.end(), rawValue(permission)) != asked.end();
  markRequested(permission);
  auto open = [this](const char* anchor) {
    if (ports_.openPrivacySettings) ports_.openPrivacySettings(anchor);
  };

  switch (permission) {
    case SetupPermission::screenRecording: {
      const bool preflight = ports_.screenCapturePreflight && ports_.screenCapturePreflight();
      if (!askedBefore && !preflight) {
        if (ports_.requestScreenCapture) ports_.requestScreenCapture();
      } else {
        open("Privacy_ScreenCapture");
      }
      break;
    }
    case SetupPermission::accessibility:
      if (!askedBefore) {
        if (ports_.promptAccessibility) ports_.promptAccessibility();
      } else {
        open("Privacy_Accessibility");
      }
      break;
    case SetupPermission::inputMonitoring: {
      const auto access =
          ports_.listenEventAccess ? ports_.listenEventAccess() : ListenEventAccess::denied;
      if (!askedBefore && access == ListenEventAccess::unknown) {
        if (ports_.requestListenEventAccess) ports_.requestListenEventAccess();
      } else {
        open("Privacy_ListenEvent");
      }
      break;
    }
    case SetupPermission::microphone:
    case SetupPermission::camera: {
      const bool microphone = permission == SetupPermission::microphone;
      const auto& status = microphone ? ports_.microphoneAuthorization : ports_.cameraAuthorization;
      const auto& ask = microphone ? ports_.requestMicrophone : ports_.requestCamera;
      if ((status ? status() : Authorization::notDetermined) == Authorization::notDetermined) {
        if (ask) ask(refreshOnMain());
      } else {
        open(microphone ? "Privacy_Microphone" : "Privacy_Camera");
      }
      break;
    }
  }
}

}  // namespace quendix
