#include "local_service/account/AccountDirectory.h"

#include "foundation/Error.h"
#include "foundation/Json.h"
#include "local_service/DataFiles.h"

namespace quendix::local_service {

namespace {

json::Json userJson(const AccountDirectory::User& user) {
  json::Json teams = json::Json::array();
  for (const auto& team : user.teams) {
    teams.push_back({{"id", team.id},
                     {"name", team.name},
                     {"can_record", team.canRecord},
                     {"projects", team.projects}});
  }
  json::Json consent;
  if (user.consent) {
    consent = {{"version", user.consent->version},
               {"agreed_at", user.consent->agreedAt},
               {"platform", user.consent->platform}};
  }
  return {{"id", user.id},
          {"email", user.email},
          {"name", user.name},
          {"teams", teams},
          {"current_team_id", user.currentTeamId},
          {"consent", consent}};
}

AccountDirectory::User userFrom(const json::Json& item) {
  AccountDirectory::User user;
  user.id = item.at("id").get<std::string>();
  user.email = item.at("email").get<std::string>();
  user.name = item.at("name").get<std::string>();
  for (const auto& team : item.at("teams")) {
    user.teams.push_back({team.at("id").get<std::string>(), team.at("name").get<std::string>(),
                          team.at("can_record").get<bool>(),
                          team.at("projects").get<std::map<std::string, std::string>>()});
  }
  user.currentTeamId = item.at("current_team_id").get<std::string>();
  if (const auto& consent = item.at("consent"); !consent.is_null()) {
    user.consent = AccountDirectory::Consent{consent.at("version").get<std::int64_t>(),
                                             consent.at("agreed_at").get<std::string>(),
                                             consent.at("platform").get<std::string>()};
  }
  return user;
}

}  // namespace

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
  saveLocked();
}

void AccountDirectory::keepIn(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  file_ = file;
  if (const auto kept = readStateFile(file_)) {
    try {
      for (const auto& item : kept->at("users")) {
        auto user = userFrom(item);
        users_[user.id] = std::move(user);
      }
    } catch (const std::exception&) {
      throw Error("The local service could not read the accounts kept in " + file_.string() + ".",
                  "Remove the data folder to start afresh.");
    }
  }
  saveLocked();
}

void AccountDirectory::saveLocked() const {
  if (file_.empty()) return;
  json::Json users = json::Json::array();
  for (const auto& [id, user] : users_) users.push_back(userJson(user));
  writeStateFile(file_, {{"users", users}});
}

}  // namespace quendix::local_service
