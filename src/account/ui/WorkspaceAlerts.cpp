#include "account/ui/WorkspaceAlerts.h"

#include <vector>

#include "account/WorkspaceTargetStore.h"
#include "logging/Logger.h"

namespace quendix {

std::optional<std::string> workspaceNoticeBody(const std::optional<std::string>& startNotice,
                                               const std::optional<std::string>& completionNotice) {
  std::vector<std::string> texts;
  for (const auto* notice : {&startNotice, &completionNotice}) {
    if (!*notice || (*notice)->empty()) continue;
    if (!texts.empty() && texts.front() == **notice) continue;
    texts.push_back(**notice);
  }
  if (texts.empty()) return std::nullopt;
  std::string body = texts.front();
  for (std::size_t i = 1; i < texts.size(); ++i) body += "\n" + texts[i];
  return body;
}

void showWorkspaceNotice(WorkspaceTargetStore& store, const std::optional<std::string>& message,
                         UserNotifications& notifications,
                         const std::function<std::string()>& makeUUID) {
  if (const auto body = workspaceNoticeBody(store.pendingStartNotice(), message)) {
    Logger::info("Workspace notice: " + *body);
    const std::string identifier = kWorkspaceNoticeIdPrefix + makeUUID();
    notifications.requestAuthorization([&notifications, identifier, text = *body](
                                           bool granted, const std::optional<std::string>& error) {
      if (error) {
        Logger::warning("Could not request notification authorization: " + *error);
        return;
      }
      if (!granted) return;
      notifications.add(identifier, kWorkspaceNoticeTitle, text,
                        [](const std::optional<std::string>& failure) {
                          if (failure) {
                            Logger::warning("Could not deliver workspace notice: " + *failure);
                          }
                        });
    });
  }
  store.clearHandOff();
}

}  // namespace quendix
