#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/BaseAPIService.h"
#include "platform/http/MultipartForm.h"

namespace quendix {

// Sends a problem report: the user's description, a small record of the
// platform, and the log file, which never leaves the machine unredacted.
// The service files it under the user's team and answers with a reference
// the settings form shows.
//
//   // On a task thread, never the main thread:
//   std::string reference =
//       reports.sendProblemReport(teamId, text, true);
//
// The report goes as one multipart form to POST
// {api}/app/team/{teamId}/logs/upload (the team id percent-encoded as one
// path segment), parts in this order: "log_file" ("app.log", text/plain),
// "platform" ("linux"), "platform_details" (JSON), then "description" and
// "include_logs". It is sent once, on the plain session (no retries, no
// language adapter); a 401 still goes through the shared token refresh.
// Progress and the answer arrive on the main queue.
class LogUploadAPIService : public BaseAPIService {
 public:
  // The `data` of the service's answer.
  struct LogUploadData {
    std::int64_t log_id = 0;
    std::optional<std::string> message;
    std::optional<std::string> reference;
    static LogUploadData fromJson(const json::Json& value);
  };
  using UploadEnvelope = Response<LogUploadData>;
  // Text parts added after the fixed ones, in order.
  using ExtraFields = std::vector<std::pair<std::string, std::string>>;

  // The most the redacted log may weigh: the whole form is held in memory.
  static constexpr std::size_t kMaximumLogBytes = 5'242'880;
  static constexpr const char* kLogsNotIncluded = "Logs not included.\n";

  // Where the log file is; nothing when it has no location.
  using LogFileLocator = std::function<std::optional<std::filesystem::path>()>;

  // `locateLogFile` defaults to the logger's own location.
  explicit LogUploadAPIService(std::shared_ptr<APIEnvironment> environment,
                               LogFileLocator locateLogFile = {});

  // The log file's location as the logger lays it out (not created, not
  // checked for existence); nothing when there is no data folder. Logs
  // where it looks.
  std::optional<std::filesystem::path> resolvedLogFileURL() const;

  // Packs, sends and waits for the answer; returns the reference to show.
  // Throws: DomainError "LogUpload" 1 (no log location) or 3 (the log could
  // not be redacted), the read error of the log file, APIError::custom for
  // a redacted log over 5 MiB (nothing is sent) and for an unusable
  // address, or the call's APIError.
  // Precondition: not on the main queue (the answer arrives there).
  std::string sendProblemReport(const std::string& teamId, const std::string& description,
                                bool includeLogs) const;

  // The log file, read whole and redacted. Throws as above.
  std::string readRedactedLogData() const;

  // Sends the form; `completion` runs once: on the main queue for an
  // answer, at once on the calling thread when `url` is unusable.
  void uploadLogFile(const std::string& url, std::string logData, ExtraFields extraFields,
                     Completion<UploadEnvelope> completion) const;

  // Appends the three fixed parts.
  static void configureLogUploadFormData(MultipartForm& form, std::string logData);

  // Logs what is known of a failed upload's transport error.
  static void logDetailedNetworkError(const APIError& error);

 private:
  LogFileLocator locateLogFile_;
};

}  // namespace quendix
