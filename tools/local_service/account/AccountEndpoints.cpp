#include "local_service/account/AccountEndpoints.h"

#include <httplib.h>

#include "foundation/IdGuard.h"
#include "foundation/Json.h"
#include "local_service/Router.h"

namespace quendix::local_service {

namespace {

using User = AccountDirectory::User;

// The user of the path, when the bearer token is that user's; answers the
// refusal otherwise.
std::optional<User> pathUser(Router& router, AccountDirectory& directory,
                             const RecordedRequest& request, httplib::Response& res) {
  const auto caller = router.requireUser(request, res);
  if (!caller) return std::nullopt;
  const std::string& id = request.pathParameters.at(0);
  if (*caller != "anonymous" && *caller != id) {
    Router::sendEnvelope(res, 403, false, std::string("This is another user's account."));
    return std::nullopt;
  }
  auto user = directory.user(id);
  if (!user) {
    Router::sendEnvelope(res, 404, false, std::string("Unknown user."));
    return std::nullopt;
  }
  return user;
}

const AccountDirectory::Team* findTeam(const User& user, const std::string& id) {
  for (const auto& team : user.teams) {
    if (team.id == id) return &team;
  }
  return nullptr;
}

json::Json consentJson(const std::optional<AccountDirectory::Consent>& consent) {
  if (!consent) return nullptr;
  return {{"version", consent->version},
          {"agreed_at", consent->agreedAt},
          {"platform", consent->platform}};
}

std::optional<std::string> queryValue(const std::string& query, const std::string& name) {
  std::size_t start = 0;
  while (start <= query.size()) {
    const auto end = query.find('&', start);
    const std::string item = query.substr(start, end == std::string::npos ? end : end - start);
    const auto equals = item.find('=');
    if (httplib::detail::decode_url(item.substr(0, equals), true) == name) {
      return equals == std::string::npos
                 ? std::string()
                 : httplib::detail::decode_url(item.substr(equals + 1), true);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

AccountEndpoints::AccountEndpoints(std::shared_ptr<AccountDirectory> directory)
    : directory_(std::move(directory)) {}

void AccountEndpoints::install(Router& router) {
  AccountDirectory& directory = *directory_;
  if (!router.state().dataDir.empty()) directory.keepIn(router.state().dataDir / "accounts.json");
  Router* r = &router;

  router.handle(
      "GET", "/api/app/user/([^/]+)/teams",
      [r, &directory](const RecordedRequest& request, httplib::Response& res) {
        auto user = pathUser(*r, directory, request, res);
        if (!user) return;
        json::Json teams = json::Json::array();
        for (const auto& team : user->teams) {
          teams.push_back({{"public_id", team.id},
                           {"name", team.name},
                           {"is_current", team.id == user->currentTeamId},
                           {"can_record", team.canRecord}});
        }
        const auto* current = findTeam(*user, user->currentTeamId);
        json::Json data{
            {"teams", teams},
            {"user", {{"public_id", user->id}, {"email", user->email}, {"name", user->name}}}};
        if (current) {
          data["current_team"] = {{"public_id", current->id}, {"name", current->name}};
        }
        Router::sendEnvelope(res, 200, true, std::nullopt, data);
      });

  router.handle("GET", "/api/app/user/([^/]+)/current_team",
                [r, &directory](const RecordedRequest& request, httplib::Response& res) {
                  auto user = pathUser(*r, directory, request, res);
                  if (!user) return;
                  const auto* current = findTeam(*user, user->currentTeamId);
                  if (!current) {
                    Router::sendEnvelope(res, 200, false, std::string("No current team."));
                    return;
                  }
                  Router::sendEnvelope(
                      res, 200, true, std::nullopt,
                      json::Json{{"public_id", current->id},
                                 {"name", current->name},
                                 {"role", "member"},
                                 {"permissions", json::Json::array()},
                                 {"recording_consent", consentJson(user->consent)}});
                });

  router.handle("PUT", "/api/app/user/([^/]+)/current_team",
                [r, &directory](const RecordedRequest& request, httplib::Response& res) {
                  auto user = pathUser(*r, directory, request, res);
                  if (!user) return;
                  std::string teamId;
                  try {
                    const auto body = json::parse(request.body);
                    teamId = body.at("team_id").get<std::string>();
                  } catch (const std::exception&) {
                    Router::sendJson(res, 422,
                                     {{"message", "The team is missing."},
                                      {"errors", {{"team_id", {"The team id is required."}}}}});
                    return;
                  }
                  const auto* team = findTeam(*user, teamId);
                  if (!team || !team->canRecord) {
                    Router::sendEnvelope(res, 200, false,
                                         std::string("You can't record in that workspace."));
                    return;
                  }
                  directory.update(user->id, [&](User& u) { u.currentTeamId = teamId; });
                  Router::sendEnvelope(res, 200, true, std::string("Workspace switched"),
                                       json::Json::object());
                });

  router.handle("GET", "/api/app/user/([^/]+)/recording-target",
                [r, &directory](const RecordedRequest& request, httplib::Response& res) {
                  auto user = pathUser(*r, directory, request, res);
                  if (!user) return;
                  const auto teamId = queryValue(request.query, "team_id");
                  const auto projectId = queryValue(request.query, "project_id");
                  const AccountDirectory::Team* team = nullptr;
                  json::Json data = json::Json::object();
                  if (teamId) {
                    team = findTeam(*user, *teamId);
                    if (!team) {
                      data["notice"] = {{"code", "team_unavailable"},
                                        {"message",
                                         "That workspace isn't yours; using your "
                                         "current workspace."}};
                    }
                  }
                  if (!team && projectId) {
                    for (const auto& candidate : user->teams) {
                      if (candidate.projects.contains(*projectId)) team = &candidate;
                    }
                  }
                  if (!team) team = findTeam(*user, user->currentTeamId);
                  if (!team) {
                    Router::sendEnvelope(res, 404, false,
                                         std::string("No workspace to record in."));
                    return;
                  }
                  data["team"] = {{"public_id", team->id}, {"name", team->name}};
                  if (projectId) {
                    auto project = team->projects.find(*projectId);
                    if (project != team->projects.end()) {
                      data["project"] = {{"public_id", project->first}, {"name", project->second}};
                    }
                  }
                  Router::sendEnvelope(res, 200, true, std::nullopt, data);
                });

  router.handle("PUT", "/api/app/user/([^/]+)/recording-consent",
                [r, &directory](const RecordedRequest& request, httplib::Response& res) {
                  auto user = pathUser(*r, directory, request, res);
                  if (!user) return;
                  std::int64_t version = 0;
                  bool agreed = false;
                  std::string platform;
                  try {
                    const auto body = json::parse(request.body);
                    version = body.at("version").get<std::int64_t>();
                    agreed = body.at("agreed").get<bool>();
                    platform = body.value("platform", std::string());
                  } catch (const std::exception&) {
                    Router::sendJson(
                        res, 422,
                        {{"message", "The agreement is incomplete."},
                         {"errors", {{"version", {"A version and a choice are required."}}}}});
                    return;
                  }
                  std::optional<AccountDirectory::Consent> stored;
                  directory.update(user->id, [&](User& u) {
                    if (agreed) {
                      u.consent = AccountDirectory::Consent{
                          version, json::formatISO8601(Clock::current().wallNow()), platform};
                    } else if (u.consent && u.consent->version <= version) {
                      u.consent.reset();
                    }
                    stored = u.consent;
                  });
                  Router::sendEnvelope(res, 200, true, std::nullopt,
                                       json::Json{{"recording_consent", consentJson(stored)}});
                });

  auto signInPage = [&service = router.state(), &directory](const RecordedRequest& request,
                                                            httplib::Response& res) {
    const std::string state = queryValue(request.query, "state").value_or("");
    if (state.empty()) {
      res.status = 400;
      res.set_content("The sign-in page needs a state.", "text/plain; charset=utf-8");
      return;
    }
    const std::string userId = queryValue(request.query, "login_as").value_or("user-1");
    if (!directory.user(userId)) directory.put(AccountDirectory::defaultUser(userId));
    const auto user = directory.user(userId);
    const auto session = service.tokens.issue(userId, user->currentTeamId);
    const std::string callback =
        "quendix://auth?state=" + percentEncodeQueryComponent(state) +
        "&token=" + percentEncodeQueryComponent(session.accessToken) +
        "&user_id=" + percentEncodeQueryComponent(userId) +
        "&refresh_token=" + percentEncodeQueryComponent(session.refreshToken) +
        "&user_email=" + percentEncodeQueryComponent(user->email);
    res.set_header("X-Quendix-Callback", callback);
    res.set_content(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign in to "
        "Quendix</title></head><body><h1>Signed in as " +
            escapeHtml(user->email) + "</h1><p><a id=\"callback\" href=\"" + escapeHtml(callback) +
            "\">Open Quendix Recorder</a></p></body></html>",
        "text/html; charset=utf-8");
  };
  router.handle("GET", "/auth/desktop-login", signInPage);
  router.handle("GET", "/register", signInPage);
}

}  // namespace quendix::local_service
