#include "local_service/account/AccountDirectory.h"

namespace quendix::local_service {

AccountDirectory::AccountDirectory() {
  put(defaultUser("user-1"));
}

AccountDirectory::User AccountDirectory::defaultUser(const std::string& id) {
  User user;
  user.id = id;
  user.email = id + "@quendix.test";
  user.name = "Test User";
  user.teams = {
      {"team-1", "Team One", true, {{"proj-1", "Project One"}}},
      {"team-2", "Team Two", true, {}},
      {"team-3", "Read Only", false, {}},
  };
  user.currentTeamId = "team-1";
  return user;
}

std::optional<AccountDirectory::User> AccountDirectory::user(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = users_.find(id);
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

void AccountDirectory::put(User user) {
  std::lock_guard lock(mutex_);
  users_[user.id] = std::move(user);
}

}  // namespace quendix::local_service
