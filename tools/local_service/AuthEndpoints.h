#pragma once

#include "local_service/LocalServiceModule.h"

namespace quendix::local_service {

// The token endpoints under the API base:
//  POST /api/auth/token/refresh          bearer: a refresh token -> new pair
//  POST /api/auth/token/revoke           bearer: a token; body "refresh_token"
//  GET  /api/auth/user/{userId}/token/validate   bearer: an access token
// Answers are envelopes; the refresh's data carries "token", "user_id",
// "team_id" and "refresh_token".
class AuthEndpoints final : public LocalServiceModule {
 public:
  void install(Router& router) override;
};

}  // namespace quendix::local_service
