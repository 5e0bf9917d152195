#include "Services/Recording/RecordingFailureReport.h"

#include <utility>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "logging/LogRedaction.h"
#include "logging/Logger.h"

namespace quendix {

constexpr Logger::Component kRecordingManagerLog{"RECORDING_MANAGER"};

RecordingFailureReport::RecordingFailureReport(Neighbours neighbours)
    : neighbours_(std::move(neighbours)) {}

Task<> RecordingFailureReport::report(std::exception_ptr error, const std::string& phase,
                                      const std::optional<std::string>& teamId,
                                      const std::optional<std::string>& recordingId,
                                      std::optional<WallTime> recordingStartedAt) {
  if (!teamId || teamId->empty() || !recordingId || recordingId->empty()) {
    kRecordingManagerLog.warning("Cannot report failure: missing teamId or recordingId");
    return Task<>::detached([](std::stop_token) {});
  }
  const std::string message = localizedDescription(error);
  const WallTime since = recordingStartedAt.value_or(Clock::current().wallNow() - kFallbackSpan);
  return Task<>::detached([neighbours = neighbours_, teamId = *teamId, recordingId = *recordingId,
                           message, phase, since](std::stop_token) {
    auto excerpt = neighbours.logExcerpt(since, kMaxLogLines);
    // The log keeps tokens, addresses and typed text as written; none of
    // that may reach the service.
    if (excerpt) excerpt = redactSensitiveLogContent(*excerpt);
    neighbours.send(teamId, recordingId, message, phase, excerpt);
  });
}

}  // namespace quendix
