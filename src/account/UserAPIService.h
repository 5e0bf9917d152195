#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/AuthService.h"
#include "account/CurrentUserTeam.h"
#include "account/RecordingServerConsent.h"
#include "account/UserEndpoints.h"
#include "api/BaseAPIService.h"
#include "foundation/DispatchQueue.h"

namespace quendix {

// The client of the signed-in user's current team and recording agreement:
//  - GET {api}/app/user/{userId}/current_team
//  - PUT {api}/app/user/{userId}/recording-consent
//        {"version": v, "agreed": b, "platform": "mac"}
// Both through the request pipeline; the user id is percent-encoded as one
// path segment.
//
// Every successful current-team answer hands its record of the recording
// agreement (possibly nothing) to the consent sink (the consent store)
// before the record is checked; the sink only schedules work on the main
// queue.
//
// Completions of sent requests run on the main queue; the two refusals
// before sending (no user id, an empty one) run at once on the caller's
// thread.
class UserAPIService : public BaseAPIService, public UserEndpoints {
 public:
  using ConsentSink =
      std::function<void(std::optional<RecordingServerConsent>, const std::string& userId)>;
  using TeamCompletion = std::function<void(APIResult<CurrentUserTeam>)>;

  static constexpr const char* kUserQueueLabel = "com.quendix.user";

  UserAPIService(AuthService& auth, ConsentSink consentSink,
                 std::shared_ptr<APIEnvironment> environment);

  void getCurrentUserTeam(TeamCompletion completion);
  // Blocks its task (not the main thread); throws APIError.
  CurrentUserTeam getCurrentUserTeam() override;
  // Fetches the current team only for its side effects (consent, logs).
  void refreshCurrentUserTeam();
  RecordingServerConsent updateRecordingConsent(const std::string& userId, std::int64_t version,
                                                bool agreed) override;

 private:
  AuthService& auth_;
  ConsentSink consentSink_;
  // Carries no work: every request completes on the main queue.
  DispatchQueue userQueue_{kUserQueueLabel};
};

}  // namespace quendix
