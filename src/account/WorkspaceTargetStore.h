#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/AuthService.h"
#include "account/UserEndpoints.h"
#include "account/WorkspaceEndpoints.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Published.h"
#include "foundation/UserDefaults.h"

namespace quendix {

// Where the next recording goes, and what the user may choose from: the
// recording target (workspace and optional project, with names), the
// user's workspaces, the account e-mail the service reports, a web link's
// hand-off of workspace and project, and the workspace notice of the last
// recording start.
//
// Refreshes ask the service for the target and the workspaces at once;
// each takes a new refresh number first, and its answers are applied only
// when that number is still the latest once both are in, so overlapping
// refreshes never let an older answer win. A reset (sign-in, sign-out)
// takes a number too, and a refresh whose apply step is already on its way
// to the main thread checks again there that no reset came in between, so
// the previous account's data never lands after a reset.
//
// "com.quendix.workspaceTargetChanged" is posted on the main thread, with
// no object, after each applied refresh, each reset and each failed switch.
//
// Threads: the published fields are written on the main thread only.
// `lock` guards the hand-off, the pending start notice and the refresh
// numbers; it is held only to copy or assign them, never across a request,
// a hop or a post, and no other lock is taken under it (the session's lock
// may be held by a caller of `reset`, so the order is always session, then
// store). `refresh`, `reset` and `clearHandOff` may be called from any
// thread; `acceptHandOff`, `switchWorkspace` and `accountEmail` on the main
// thread. Built with `make`: work in flight keeps the store alive.
class WorkspaceTargetStore : public std::enable_shared_from_this<WorkspaceTargetStore> {
 public:
  struct Target {
    std::string teamId;
    std::optional<std::string> teamName;
    std::optional<std::string> projectId;
    std::optional<std::string> projectName;
    std::optional<std::string> noticeMessage;
    bool operator==(const Target&) const = default;
  };
  struct Workspace {
    std::string id;
    std::string name;  // the id when the service gave no name
    bool isCurrent = false;
    bool canRecord = true;
    bool operator==(const Workspace&) const = default;
  };
  // A web link's choice for the next recording; always has a team id or a
  // project id; no time limit.
  struct HandOff {
    std::optional<std::string> teamId;
    std::optional<std::string> projectId;
    std::optional<std::string> userId;
    std::chrono::system_clock::time_point receivedAt;
  };

  struct Dependencies {
    AuthService* auth = nullptr;
    // Resolved at each use.
    std::function<WorkspaceEndpoints*()> workspaceEndpoints;
    std::function<UserEndpoints*()> userEndpoints;
    UserDefaults* defaults = nullptr;
    NotificationCenter* notifications = nullptr;
  };

  static constexpr const char* kChangedNotification = "com.quendix.workspaceTargetChanged";
  static constexpr const char* kDefaultProjectIdKey = "defaultProjectId";

  // `auth`, `defaults` and `notifications` are required (std::invalid_argument).
  static std::shared_ptr<WorkspaceTargetStore> make(Dependencies dependencies);

  // Starts a refresh task and returns at once.
  void refresh();
  // Forgets everything of the previous session; does not refresh.
  void reset();
  // Forgets the hand-off and the pending start notice, then refreshes.
  void clearHandOff();
  // Takes a web link's choice (trimmed; empty counts as absent), then
  // refreshes. A link with neither workspace nor project clears the
  // hand-off.
  void acceptHandOff(const std::optional<std::string>& teamId,
                     const std::optional<std::string>& projectId,
                     const std::optional<std::string>& userId);
  // Makes `workspace` the current one on the service (one switch at a
  // time; a workspace the user may not record in is ignored).
  void switchWorkspace(const Workspace& workspace);
  // The sign-in's e-mail when known, else the service's.
  std::optional<std::string> accountEmail() const;

  // The body of a refresh; blocks its task. Never throws.
  void performRefresh();
  // The target for a hand-off (or the user's default); blocks its task.
  std::optional<Target> resolveTarget(const std::optional<HandOff>& handOff);

  // The hand-off and the pending start notice, for the recording start
  // paths (each call takes `lock` only for the copy or the assignment).
  std::optional<HandOff> currentHandOff() const;
  void setPendingStartNotice(std::optional<std::string> message);
  std::optional<std::string> pendingStartNotice() const;

  // The list of workspaces of a teams answer.
  static std::vector<Workspace> workspacesFrom(const WorkspaceEndpoints::TeamsData& data);

  Published<std::optional<Target>> target;
  Published<std::vector<Workspace>> workspaces;
  Published<std::optional<std::string>> serverEmail;
  Published<bool> isSwitching{false};
  Published<std::optional<std::string>> lastError;

 private:
  explicit WorkspaceTargetStore(Dependencies dependencies);
  // Runs `block` at once on the main thread, else queues it there.
  static void onMainThread(std::function<void()> block);
  void post();

  Dependencies deps_;
  mutable std::mutex lock_;
  std::optional<HandOff> handOff_;                 // guarded by lock_
  std::optional<std::string> pendingStartNotice_;  // guarded by lock_
  std::int64_t refreshGeneration_ = 0;             // guarded by lock_
  std::int64_t resetCount_ = 0;                    // guarded by lock_
};

}  // namespace quendix
