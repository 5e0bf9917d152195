#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quendix {

class WorkspaceTargetStore;

// Where a finished recording went, as a desktop notification, and the
// question about a recording link from another account (the shell's
// `confirmDifferentAccount`).

inline constexpr const char* kWorkspaceNoticeTitle = "Where your recording went";
inline constexpr const char* kWorkspaceNoticeIdPrefix = "quendix.workspace.notice.";

// The desktop's notification service. Completions run on the service's own
// queue and must touch nothing but the log.
class UserNotifications {
 public:
  virtual ~UserNotifications() = default;
  // `error` set: the request failed; else `granted` tells.
  virtual void requestAuthorization(
      std::function<void(bool granted, const std::optional<std::string>& error)> done) = 0;
  // Delivers at once; `error` set when that failed.
  virtual void add(const std::string& identifier, const std::string& title, const std::string& body,
                   std::function<void(const std::optional<std::string>& error)> done) = 0;
};

// The notification's body: the start notice, then the completion's, each
// left out when absent, empty or equal to one already taken, joined by a
// line feed. None when nothing is left.
std::optional<std::string> workspaceNoticeBody(const std::optional<std::string>& startNotice,
                                               const std::optional<std::string>& completionNotice);

// Shows the completion's notice together with the store's pending start
// notice, then clears the store's hand-off without waiting for the
// notification (also when there was nothing to show). Any thread; the
// store's lock is taken only to read the start notice.
void showWorkspaceNotice(WorkspaceTargetStore& store, const std::optional<std::string>& message,
                         UserNotifications& notifications,
                         const std::function<std::string()>& makeUUID);

}  // namespace quendix
