#include "local_service/ProblemReportEndpoints.h"

#include <httplib.h>

#include "foundation/Files.h"
#include "foundation/IdGuard.h"
#include "local_service/DataFiles.h"
#include "local_service/Router.h"

namespace quendix::local_service {

void ProblemReportEndpoints::install(Router& router) {
  if (const auto& dataDir = router.state().dataDir; !dataDir.empty()) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dataDir / "problem-reports", ec), end;
         !ec && it != end; it.increment(ec)) {
      const auto next = static_cast<std::int64_t>(nextNumberAfter(it->path(), ""));
      if (next > nextLogId_) nextLogId_ = next;
    }
  }
  router.handle(
      "POST", "/api/app/team/([^/]+)/logs/upload",
      [&router, this](const RecordedRequest& request, httplib::Response& res) {
        const auto user = router.requireUser(request, res);
        if (!user) return;
        const std::string& teamId = request.pathParameters.at(0);
        // The id names a folder: only safe ids get that far.
        if (!isSafeId(teamId)) {
          Router::sendEnvelope(res, 400, false, std::string("Invalid team id."));
          return;
        }
        const FormPart* log = request.part("log_file");
        if (!log) {
          Router::sendJson(res, 422,
                           {{"error", "validation_failed"},
                            {"message", "The report is incomplete."},
                            {"errors", {{"log_file", {"The log file is required."}}}}});
          return;
        }
        const std::int64_t logId = nextLogId_++;
        json::Json report{{"log_id", logId}, {"team_id", teamId}, {"user_id", *user}};
        json::Json parts = json::Json::array();
        for (const auto& part : request.parts) {
          json::Json entry{{"name", part.name},
                           {"file_name", part.fileName},
                           {"content_type", part.contentType},
                           {"size", part.data.size()}};
          if (part.fileName.empty()) entry["value"] = part.data;
          parts.push_back(entry);
        }
        report["parts"] = parts;
        const auto& dataDir = router.state().dataDir;
        if (!dataDir.empty()) {
          const auto folder = dataDir / "problem-reports" / teamId / std::to_string(logId);
          writeDataFile(folder / "report.json", report.dump(2));
          for (const auto& part : request.parts) {
            if (!part.fileName.empty() && isSafeId(part.fileName)) {
              writeDataFile(folder / part.fileName, part.data);
            }
          }
        }
        Router::sendEnvelope(res, 200, true, std::string("Report received"),
                             json::Json{{"log_id", logId}, {"message", "Thanks for the report"}});
      });
}

}  // namespace quendix::local_service
