#pragma once

#include <memory>
#include <optional>
#include <string>

#include "account/ui/WorkspaceAlerts.h"
#include "foundation/DispatchQueue.h"

namespace quendix {

// Notifications through org.freedesktop.Notifications. Asking for
// authorization asks the service for its capabilities: no bus or no
// service fails it, which the caller logs; a reachable service grants.
// Bodies go out markup-escaped to a service that reads markup, so a text
// from the service shows as it came.
//
// The calls run on the serial queue "com.quendix.notifications", which is
// where the completions run too.
class DBusUserNotifications final : public UserNotifications {
 public:
  static constexpr const char* kQueueLabel = "com.quendix.notifications";

  // The session bus, or the bus at `busAddress` (a test's private bus).
  explicit DBusUserNotifications(std::optional<std::string> busAddress = std::nullopt);
  ~DBusUserNotifications() override;

  void requestAuthorization(
      std::function<void(bool granted, const std::optional<std::string>& error)> done) override;
  void add(const std::string& identifier, const std::string& title, const std::string& body,
           std::function<void(const std::optional<std::string>& error)> done) override;

 private:
  struct Connection;
  const std::optional<std::string> busAddress_;
  std::shared_ptr<Connection> connection_;  // used on queue_ only
  DispatchQueue queue_{kQueueLabel};
};

// A new random UUID in its standard text form.
std::string randomUUIDString();

}  // namespace quendix
