#include "local_service/AuthEndpoints.h"

#include <httplib.h>

#include "local_service/Router.h"

namespace quendix::local_service {

void AuthEndpoints::install(Router& router) {
  ServiceState& state = router.state();

  router.handle(
      "POST", "/api/auth/token/refresh",
      [&state](const RecordedRequest& request, httplib::Response& res) {
        const auto refreshToken = Router::bearerToken(request);
        const auto session = refreshToken ? state.tokens.refresh(*refreshToken) : std::nullopt;
        if (!session) {
          Router::sendEnvelope(res, 401, false, std::string("Refresh token is invalid or expired"));
          return;
        }
        Router::sendEnvelope(res, 200, true, std::string("Token refreshed"),
                             json::Json{{"token", session->accessToken},
                                        {"user_id", session->userId},
                                        {"team_id", session->teamId},
                                        {"refresh_token", session->refreshToken}});
      });

  router.handle("POST", "/api/auth/token/revoke",
                [&state](const RecordedRequest& request, httplib::Response& res) {
                  const auto bearer = Router::bearerToken(request);
                  if (!bearer) {
                    Router::sendEnvelope(res, 401, false, std::string("Unauthenticated."));
                    return;
                  }
                  state.tokens.revoke(*bearer);
                  if (!request.body.empty()) {
                    try {
                      const auto body = json::parse(request.body);
                      if (body.is_object() && body.contains("refresh_token") &&
                          body["refresh_token"].is_string()) {
                        state.tokens.revoke(body["refresh_token"].get<std::string>());
                      }
                    } catch (const std::exception&) {
                      Router::sendEnvelope(res, 400, false, std::string("The body is not JSON."));
                      return;
                    }
                  }
                  Router::sendEnvelope(res, 200, true, std::string("Tokens revoked"));
                });

  router.handle(
      "GET", "/api/auth/user/([^/]+)/token/validate",
      [&state](const RecordedRequest& request, httplib::Response& res) {
        const auto bearer = Router::bearerToken(request);
        const auto user = bearer ? state.tokens.userForAccessToken(*bearer) : std::nullopt;
        if (!user || *user != request.pathParameters.at(0)) {
          Router::sendEnvelope(res, 401, false, std::string("Unauthenticated."));
          return;
        }
        Router::sendEnvelope(res, 200, true, std::string("Token is valid"), json::Json::object());
      });
}

}  // namespace quendix::local_service
