#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quendix::local_service {

// The users, teams, projects and recording agreements the local service
// knows, for the account endpoints and the sign-in page. Starts with one
// user ("user-1", "user-1@quendix.test") in three teams: "team-1" (current,
// with project "proj-1"), "team-2", and "team-3" where the user may not
// record. Tests add or change users through `update`. Once kept in a file,
// every change goes there, and a later run keeping its users in the same
// file takes them up (agreements and current teams included). Thread-safe.
class AccountDirectory {
 public:
  struct Team {
    std::string id;
    std::string name;
    bool canRecord = true;
    std::map<std::string, std::string> projects;  // id -> name
  };
  struct Consent {
    std::int64_t version = 0;
    std::string agreedAt;
    std::string platform;
  };
  struct User {
    std::string id;
    std::string email;
    std::string name;
    std::vector<Team> teams;
    std::string currentTeamId;
    std::optional<Consent> consent;
  };

  AccountDirectory();

  // Takes the users an earlier run kept in `file`, if any, and keeps every
  // change there from now on. Throws quendix::Error for a file that holds
  // something else.
  void keepIn(const std::filesystem::path& file);

  std::optional<User> user(const std::string& id) const;
  // Adds or replaces the user.
  void put(User user);
  // Runs `change` on the stored user under the lock; false when unknown.
  template <typename F>
  bool update(const std::string& id, F&& change) {
    std::lock_guard lock(mutex_);
    auto it = users_.find(id);
    if (it == users_.end()) return false;
    change(it->second);
    saveLocked();
    return true;
  }

  static User defaultUser(const std::string& id);

 private:
  void saveLocked() const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, User> users_;
};

}  // namespace quendix::local_service
