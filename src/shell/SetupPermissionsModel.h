#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "design/Announcer.h"
#include "foundation/DispatchTimer.h"
#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "permissions/PermissionsManager.h"
#include "shell/SetupPermission.h"

namespace quendix {

class UserDefaults;

// Turns the five permissions into rows a person can read and act on: one
// status each, refreshed every second while a surface shows them, spoken
// when a status changes, and one `request` that asks the system the first
// time and opens the settings pane every later time. Unlike
// `PermissionsManager`, whose flags gate the program, it tells a permission
// never granted from one switched off, and from one that needs a restart.
//
// Main thread only. The refresh timer runs on `Clock::current()`.
class SetupPermissionsModel {
 public:
  using Statuses = std::map<SetupPermission, SetupPermissionStatus>;
  using Authorization = PermissionsManager::CameraAuthorization;
  enum class ListenEventAccess { granted, denied, unknown };

  // The system's answers and requests. A missing request means this desktop
  // has none to make; a missing `listenEventAccess` answers denied.
  struct Ports {
    std::function<bool()> screenCapturePreflight;
    std::function<void()> requestScreenCapture;
    std::function<bool()> accessibilityTrusted;
    std::function<void()> promptAccessibility;
    std::function<bool()> canCreateEventTap;
    std::function<ListenEventAccess()> listenEventAccess;
    std::function<void()> requestListenEventAccess;
    std::function<Authorization()> microphoneAuthorization;
    std::function<Authorization()> cameraAuthorization;
    // `done` once, on any thread, with the answer.
    std::function<void(std::function<void(bool)> done)> requestMicrophone;
    std::function<void(std::function<void(bool)> done)> requestCamera;
    std::function<void(const std::string& anchor)> openPrivacySettings;
    // The permission checker's full re-check after a status changed.
    std::function<void()> recheckAllPermissions;
    // Calls the handler on the main thread each time the program comes to
    // the front, until the subscription ends.
    std::function<Subscription(std::function<void()>)> observeActivation;
  };

  static constexpr const char* kRequestedKey = "setup.requestedPermissions";
  static constexpr Clock::Duration kRefreshInterval = std::chrono::seconds(1);

  // With `previewStatuses` the model is a preview: it starts with them and
  // never observes or refreshes.
  SetupPermissionsModel(Ports ports, UserDefaults& defaults, design::Announcer& announcer,
                        std::optional<Statuses> previewStatuses = std::nullopt);
  ~SetupPermissionsModel();
  SetupPermissionsModel(const SetupPermissionsModel&) = delete;
  SetupPermissionsModel& operator=(const SetupPermissionsModel&) = delete;

  // This desktop's answers, taken from the permission checker's probes: no
  // privacy prompts exist, so the requests that have none are left out and
  // input monitoring never needs a restart.
  static Ports systemPorts(PermissionsManager& manager, PermissionsManager::Probes probes);

  // Each surface calls these when it shows and closes the rows.
  void startObserving();
  void stopObserving();
  void refresh();
  void refreshAfterActivation();
  void request(SetupPermission permission);

  int viewers() const { return viewers_; }
  bool isObserving() const { return timer_ != nullptr; }
  bool isPreview() const { return isPreview_; }

  Published<Statuses> statuses;
  // Screen recording was asked for but is still not usable after the
  // program came back to the front.
  Published<bool> suggestsScreenRestart{false};

 private:
  std::vector<std::string> requested() const;
  void markRequested(SetupPermission permission);
  Statuses probe() const;
  std::function<void(bool)> refreshOnMain();

  Ports ports_;
  UserDefaults& defaults_;
  design::Announcer& announcer_;
  const bool isPreview_;
  int viewers_ = 0;
  std::unique_ptr<DispatchTimer> timer_;
  Subscription activationObserver_;
  std::shared_ptr<bool> alive_;
};

}  // namespace quendix
