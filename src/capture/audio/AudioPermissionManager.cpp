#include "capture/audio/AudioPermissionManager.h"

#include <utility>

#include "foundation/DispatchQueue.h"

namespace quendix {

void AudioPermissionManager::checkMicrophonePermission(
    MicrophoneAuthorization& authorization, std::function<void(bool granted)> completion) {
  using Status = MicrophoneAuthorization::Status;
  const Status status = authorization.status();
  if (status != Status::notDetermined) {
    completion(status == Status::authorized);
    return;
  }
  authorization.requestAccess([completion = std::move(completion)](bool granted) {
    DispatchQueue::main().async([completion, granted] { completion(granted); });
  });
}

}  // namespace quendix
