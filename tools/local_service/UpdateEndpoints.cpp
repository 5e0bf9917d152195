#include "local_service/UpdateEndpoints.h"

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/IdGuard.h"
#include "local_service/Router.h"

namespace quendix::local_service {

void UpdateEndpoints::install(Router& router) {
  router.handle(
      "GET", "/updates/([^/]+)", [&router](const RecordedRequest& request, httplib::Response& res) {
        const std::string& name = request.pathParameters.at(0);
        const auto& dataDir = router.state().dataDir;
        std::ifstream in;
        if (!dataDir.empty() && isSafeId(name))
          in.open(dataDir / "updates" / name, std::ios::binary);
        if (!in) {
          Router::sendJson(res, 404, {{"error", "not found"}});
          return;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool json = name.size() > 5 && name.ends_with(".json");
        res.set_content(bytes, json ? "application/json" : "application/octet-stream");
      });
}

}  // namespace quendix::local_service
