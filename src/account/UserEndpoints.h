#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "account/CurrentUserTeam.h"
#include "account/RecordingConsentPayload.h"
#include "account/RecordingServerConsent.h"

namespace quendix {

// The service's per-user endpoints that the workspace and consent stores
// use: the current team and the recording agreement. `UserAPIService`
// implements them; tests use fakes.
//
// Both block their calling task until the answer is in and throw
// `APIError` on failure. Precondition: not called on the main thread.
class UserEndpoints {
 public:
  // The data of the recording-consent answer.
  struct RecordingConsentData {
    std::optional<RecordingConsentPayload> recording_consent;
    static RecordingConsentData fromJson(const json::Json& value) {
      const auto& o = jsondecode::object(value, "The recording agreement answer");
      return {jsondecode::optionalRecord<RecordingConsentPayload>(o, "recording_consent")};
    }
  };

  virtual ~UserEndpoints() = default;

  // The signed-in user's current team.
  virtual CurrentUserTeam getCurrentUserTeam() = 0;
  // Sends an agreement (agreed true) or a withdrawal of `version`; returns
  // the service's record afterwards.
  virtual RecordingServerConsent updateRecordingConsent(const std::string& userId,
                                                        std::int64_t version, bool agreed) = 0;
};

}  // namespace quendix
