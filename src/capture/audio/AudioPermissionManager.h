#pragma once

#include <functional>

#include "platform/audio/MicrophoneAuthorization.h"

namespace quendix {

// Asks whether the program may record from microphones.
class AudioPermissionManager {
 public:
  // When the answer is already known, calls `completion` at once on the
  // calling thread with whether it is authorised; otherwise asks the user and
  // calls `completion` with the answer on the main queue.
  static void checkMicrophonePermission(MicrophoneAuthorization& authorization,
                                        std::function<void(bool granted)> completion);
};

}  // namespace quendix
