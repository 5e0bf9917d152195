#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "foundation/Task.h"

namespace quendix {

// Tells the service that a recording failed, with a short excerpt of the
// log. The excerpt is redacted before it leaves the machine.
class RecordingFailureReport {
 public:
  using WallTime = std::chrono::system_clock::time_point;

  struct Neighbours {
    std::function<std::optional<std::string>(WallTime since, std::size_t maxLines)> logExcerpt;
    std::function<void(const std::string& teamId, const std::string& recordingId,
                       const std::string& message, const std::string& phase,
                       const std::optional<std::string>& logData)>
        send;
  };

  static constexpr std::size_t kMaxLogLines = 100;
  // How far back the excerpt reaches when the recording has no start date.
  static constexpr std::chrono::seconds kFallbackSpan{300};

  explicit RecordingFailureReport(Neighbours neighbours);

  // Returns at once; the log is read and the report sent on a task of its
  // own, whose outcome nobody looks at (returned for tests). Without a team
  // or recording id nothing is sent and the task is already finished.
  // `phase` is "completion", "recording" or "upload".
  Task<> report(std::exception_ptr error, const std::string& phase,
                const std::optional<std::string>& teamId,
                const std::optional<std::string>& recordingId,
                std::optional<WallTime> recordingStartedAt);

 private:
  Neighbours neighbours_;
};

}  // namespace quendix
