#include "account/WorkspaceTargetStore.h"

#include <stdexcept>

#include "api/APIError.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Task.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

// White space and line breaks as Unicode defines them (the space
// separators, tab and the line and paragraph breaks): a link pasted from a
// web page or a chat brings no-break and wide spaces with it.
constexpr std::string_view kSpaces[] = {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

std::size_t leadingSpace(std::string_view text) {
  for (const auto space : kSpaces) {
    if (text.substr(0, space.size()) == space) return space.size();
  }
  return 0;
}

std::size_t trailingSpace(std::string_view text) {
  for (const auto space : kSpaces) {
    if (text.size() >= space.size() && text.substr(text.size() - space.size()) == space) {
      return space.size();
    }
  }
  return 0;
}

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  while (const std::size_t length = leadingSpace(rest)) rest.remove_prefix(length);
  while (const std::size_t length = trailingSpace(rest)) rest.remove_suffix(length);
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

std::string describe(const std::exception& error) {
  if (const auto* e = dynamic_cast<const Error*>(&error)) return e->errorDescription();
  return error.what();
}

}  // namespace

std::shared_ptr<WorkspaceTargetStore> WorkspaceTargetStore::make(Dependencies dependencies) {
  return std::shared_ptr<WorkspaceTargetStore>(new WorkspaceTargetStore(std::move(dependencies)));
}

WorkspaceTargetStore::WorkspaceTargetStore(Dependencies dependencies)
    : deps_(std::move(dependencies)) {
  if (!deps_.auth || !deps_.defaults || !deps_.notifications)
    throw std::invalid_argument(
        "the workspace store is made without its session, settings or "
        "notification centre");
}

void WorkspaceTargetStore::onMainThread(std::function<void()> block) {
  if (DispatchQueue::main().isCurrent()) {
    block();
  } else {
    DispatchQueue::main().async(std::move(block));
  }
}

void WorkspaceTargetStore::post() {
  deps_.notifications->post(kChangedNotification);
}

void WorkspaceTargetStore::refresh() {
  auto self = shared_from_this();
  Task<>::detached([self](std::stop_token) { self->performRefresh(); });
}

std::vector<WorkspaceTargetStore::Workspace> WorkspaceTargetStore::workspacesFrom(
    const WorkspaceEndpoints::TeamsData& data) {
  std::vector<Workspace> list;
  if (!data.teams) return list;
  for (const auto& item : *data.teams) {
    Workspace workspace;
    workspace.id = item.public_id;
    workspace.name = item.name && !item.name->empty() ? *item.name : item.public_id;
    workspace.isCurrent =
        item.is_current ? *item.is_current
                        : (data.current_team && data.current_team->public_id == item.public_id);
    workspace.canRecord = item.can_record.value_or(true);
    list.push_back(std::move(workspace));
  }
  return list;
}

void WorkspaceTargetStore::performRefresh() {
  if (!deps_.auth->isSignedIn()) return;
  std::int64_t number = 0;
  std::int64_t resets = 0;
  std::optional<HandOff> handOff;
  {
    std::lock_guard lock(lock_);
    number = ++refreshGeneration_;
    resets = resetCount_;
    handOff = handOff_;
  }

  auto self = shared_from_this();
  auto teamsTask = Task<std::optional<WorkspaceEndpoints::TeamsData>>::detached(
      [self](std::stop_token) -> std::optional<WorkspaceEndpoints::TeamsData> {
        try {
          WorkspaceEndpoints* endpoints = self->deps_.workspaceEndpoints();
          if (!endpoints) return std::nullopt;
          return endpoints->teams();
        } catch (const std::exception&) {
          return std::nullopt;  // no answer; the store reports nothing
        }
      });
  std::optional<Target> resolved = resolveTarget(handOff);
  std::optional<WorkspaceEndpoints::TeamsData> teams;
  try {
    teams = teamsTask.value();
  } catch (const std::exception&) {
  }

  {
    std::lock_guard lock(lock_);
    if (refreshGeneration_ != number) return;
  }
  onMainThread([self, resets, resolved = std::move(resolved), teams = std::move(teams)] {
    {
      // A reset between the check above and this block belongs to another
      // session: this answer must not land in it.
      std::lock_guard lock(self->lock_);
      if (self->resetCount_ != resets) return;
    }
    if (resolved) self->target.set(resolved);
    if (teams) {
      self->workspaces.set(workspacesFrom(*teams));
      if (teams->user && teams->user->email && !teams->user->email->empty()) {
        self->serverEmail.set(teams->user->email);
      }
    }
    self->post();
  });
}

std::optional<WorkspaceTargetStore::Target> WorkspaceTargetStore::resolveTarget(
    const std::optional<HandOff>& handOff) {
  try {
    WorkspaceEndpoints* endpoints = deps_.workspaceEndpoints();
    if (!endpoints) throw APIError::unknownError();
    const auto data = endpoints->recordingTarget(handOff ? handOff->teamId : std::nullopt,
                                                 handOff ? handOff->projectId : std::nullopt);
    Target resolved;
    resolved.teamId = data.team.public_id;
    resolved.teamName = data.team.name;
    if (data.project) {
      resolved.projectId = data.project->public_id;
      resolved.projectName = data.project->name;
    }
    if (data.notice) resolved.noticeMessage = data.notice->message;
    return resolved;
  } catch (const std::exception& error) {
    Logger::info("recording-target unavailable (" + describe(error) + "); using current_team");
  }
  if (handOff && handOff->teamId) {
    return Target{*handOff->teamId, std::nullopt, handOff->projectId, std::nullopt, std::nullopt};
  }
  try {
    UserEndpoints* user = deps_.userEndpoints();
    if (!user) return std::nullopt;
    const CurrentUserTeam team = user->getCurrentUserTeam();
    return Target{team.publicId, team.name, std::nullopt, std::nullopt, std::nullopt};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void WorkspaceTargetStore::reset() {
  {
    std::lock_guard lock(lock_);
    handOff_.reset();
    pendingStartNotice_.reset();
    ++refreshGeneration_;
    ++resetCount_;
  }
  if (deps_.defaults) deps_.defaults->removeObject(kDefaultProjectIdKey);
  auto self = shared_from_this();
  onMainThread([self] {
    self->target.set(std::nullopt);
    self->workspaces.set({});
    self->serverEmail.set(std::nullopt);
    self->lastError.set(std::nullopt);
    self->post();
  });
}

void WorkspaceTargetStore::clearHandOff() {
  {
    std::lock_guard lock(lock_);
    handOff_.reset();
    pendingStartNotice_.reset();
  }
  refresh();
}

void WorkspaceTargetStore::acceptHandOff(const std::optional<std::string>& teamId,
                                         const std::optional<std::string>& projectId,
                                         const std::optional<std::string>& userId) {
  HandOff handOff{trimmed(teamId), trimmed(projectId), trimmed(userId), Clock::current().wallNow()};
  {
    std::lock_guard lock(lock_);
    if (handOff.teamId || handOff.projectId) {
      handOff_ = std::move(handOff);
    } else {
      handOff_.reset();
    }
  }
  // Every removal writes the settings file to disk, on the main thread: a
  // link must not pay for that when there is nothing to remove.
  if (deps_.defaults && deps_.defaults->object(kDefaultProjectIdKey))
    deps_.defaults->removeObject(kDefaultProjectIdKey);
  refresh();
}

void WorkspaceTargetStore::switchWorkspace(const Workspace& workspace) {
  if (!workspace.canRecord) return;
  if (isSwitching.value()) return;
  auto self = shared_from_this();
  onMainThread([self] {
    self->isSwitching.set(true);
    self->lastError.set(std::nullopt);
  });
  const std::string teamId = workspace.id;
  Task<>::detached([self, teamId](std::stop_token) {
    try {
      WorkspaceEndpoints* endpoints = self->deps_.workspaceEndpoints();
      if (!endpoints) throw APIError::unknownError();
      endpoints->setCurrentTeam(teamId);
    } catch (const std::exception& error) {
      const std::string text = describe(error);
      onMainThread([self, text] {
        self->isSwitching.set(false);
        self->lastError.set(text);
        self->post();
      });
      return;
    }
    {
      // The user's own choice replaces the web link's.
      std::lock_guard lock(self->lock_);
      self->handOff_.reset();
    }
    self->performRefresh();
    onMainThread([self] { self->isSwitching.set(false); });
  });
}

std::optional<std::string> WorkspaceTargetStore::accountEmail() const {
  if (auto email = deps_.auth->userEmail(); email && !email->empty()) return email;
  if (auto email = serverEmail.value(); email && !email->empty()) return email;
  return std::nullopt;
}

std::optional<WorkspaceTargetStore::HandOff> WorkspaceTargetStore::currentHandOff() const {
  std::lock_guard lock(lock_);
  return handOff_;
}

void WorkspaceTargetStore::setPendingStartNotice(std::optional<std::string> message) {
  std::lock_guard lock(lock_);
  pendingStartNotice_ = std::move(message);
}

std::optional<std::string> WorkspaceTargetStore::pendingStartNotice() const {
  std::lock_guard lock(lock_);
  return pendingStartNotice_;
}

}  // namespace quendix
