#include "local_service/ControlEndpoints.h"

#include <httplib.h>

#include "local_service/Router.h"

namespace quendix::local_service {

void ControlEndpoints::install(Router& router) {
  ServiceState& state = router.state();

  router.handleControl("POST", "/__control/faults",
                       [&state](const RecordedRequest& request, httplib::Response& res) {
                         try {
                           const auto body = json::parse(request.body);
                           if (body.is_array()) {
                             for (const auto& f : body) state.faults.add(Fault::fromJson(f));
                           } else {
                             state.faults.add(Fault::fromJson(body));
                           }
                           Router::sendEnvelope(res, 200, true, std::string("Fault added"));
                         } catch (const std::exception& e) {
                           Router::sendEnvelope(res, 400, false, std::string(e.what()));
                         }
                       });
  router.handleControl("DELETE", "/__control/faults",
                       [&state](const RecordedRequest&, httplib::Response& res) {
                         state.faults.clear();
                         Router::sendEnvelope(res, 200, true, std::string("Faults cleared"));
                       });
  router.handleControl(
      "POST", "/__control/sessions",
      [&state](const RecordedRequest& request, httplib::Response& res) {
        try {
          const auto body = json::parse(request.body.empty() ? "{}" : request.body);
          const auto session = state.tokens.issue(body.value("user_id", std::string("user-1")),
                                                  body.value("team_id", std::string("team-1")));
          Router::sendJson(res, 200,
                           {{"access_token", session.accessToken},
                            {"refresh_token", session.refreshToken},
                            {"user_id", session.userId},
                            {"team_id", session.teamId}});
        } catch (const std::exception& e) {
          Router::sendEnvelope(res, 400, false, std::string(e.what()));
        }
      });
  router.handleControl("POST", "/__control/sessions/expire-access",
                       [&state](const RecordedRequest&, httplib::Response& res) {
                         state.tokens.expireAccessTokens();
                         Router::sendEnvelope(res, 200, true, std::string("Access tokens expired"));
                       });
  router.handleControl("GET", "/__control/requests",
                       [&state](const RecordedRequest& request, httplib::Response& res) {
                         std::string filter = ".*";
                         if (const auto at = request.query.find("path="); at != std::string::npos) {
                           filter = httplib::detail::decode_url(request.query.substr(at + 5), true);
                         }
                         json::Json list = json::Json::array();
                         for (const auto& r : state.requests.matching(filter)) {
                           json::Json headers = json::Json::array();
                           for (const auto& [name, value] : r.headers) {
                             headers.push_back({name, value});
                           }
                           json::Json parts = json::Json::array();
                           for (const auto& p : r.parts) {
                             parts.push_back({{"name", p.name},
                                              {"file_name", p.fileName},
                                              {"content_type", p.contentType},
                                              {"data", p.data}});
                           }
                           list.push_back({{"sequence", r.sequence},
                                           {"method", r.method},
                                           {"path", r.path},
                                           {"target", r.target},
                                           {"headers", headers},
                                           {"body", r.body},
                                           {"parts", parts}});
                         }
                         Router::sendJson(res, 200, list);
                       });
  router.handleControl("DELETE", "/__control/requests",
                       [&state](const RecordedRequest&, httplib::Response& res) {
                         state.requests.clear();
                         Router::sendEnvelope(res, 200, true, std::string("Requests cleared"));
                       });
  router.handleControl("GET", "/__control/stats",
                       [&state](const RecordedRequest&, httplib::Response& res) {
                         Router::sendJson(res, 200,
                                          {{"max_in_flight", state.requests.maxInFlight()},
                                           {"connections", state.requests.connectionCount()}});
                       });
}

}  // namespace quendix::local_service
