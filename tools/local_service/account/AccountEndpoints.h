#pragma once

#include <memory>

#include "local_service/LocalServiceModule.h"
#include "local_service/account/AccountDirectory.h"

namespace quendix::local_service {

// The account side of the service: the user's teams, current team,
// recording target and recording agreement under the API base, and the
// browser sign-in pages.
//
//  GET  /api/app/user/{userId}/teams
//  GET  /api/app/user/{userId}/current_team
//  PUT  /api/app/user/{userId}/current_team        {"team_id"}
//  GET  /api/app/user/{userId}/recording-target[?team_id=..&project_id=..]
//  PUT  /api/app/user/{userId}/recording-consent   {"version","agreed","platform"}
//  GET  /auth/desktop-login?state=..[&login_as=USER]   and   GET /register?...
//
// The API endpoints want the bearer token of {userId} (403 for another
// user's). The sign-in pages stand in for the web sign-in: they issue a
// session for "login_as" (default "user-1", created when unknown) and show
// the "quendix://auth" link that hands it back with the page's state; the
// link is also in the "X-Quendix-Callback" header, for tests. With a data
// folder, the directory is kept in <data>/accounts.json across runs.
class AccountEndpoints final : public LocalServiceModule {
 public:
  explicit AccountEndpoints(
      std::shared_ptr<AccountDirectory> directory = std::make_shared<AccountDirectory>());
  void install(Router& router) override;

  const std::shared_ptr<AccountDirectory>& directory() const { return directory_; }

 private:
  std::shared_ptr<AccountDirectory> directory_;
};

}  // namespace quendix::local_service
