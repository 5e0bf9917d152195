#pragma once

#include <atomic>
#include <cstdint>

#include "local_service/LocalServiceModule.h"

namespace quendix::local_service {

// POST /api/app/team/{teamId}/logs/upload: a multipart problem report. The
// parts are kept, in the order received, under
// <data>/problem-reports/<teamId>/<log_id>/: "report.json" (every part's
// name, file name, content type and size, and the text parts' values) and
// each file part under its file name ("app.log"); log ids go on after those
// an earlier run kept there. Answers
// {"success": true, "data": {"log_id": n}}; a report without "log_file"
// gets a 422 validation answer.
class ProblemReportEndpoints final : public LocalServiceModule {
 public:
  void install(Router& router) override;

 private:
  std::atomic<std::int64_t> nextLogId_{1};
};

}  // namespace quendix::local_service
