#pragma once

#include "platform/audio/MicrophoneAuthorization.h"

namespace quendix {

// Linux asks no permission for microphones: access is always authorised.
class SystemMicrophoneAuthorization final : public MicrophoneAuthorization {
 public:
  Status status() const override { return Status::authorized; }
  void requestAccess(std::function<void(bool granted)> answer) override { answer(true); }
};

}  // namespace quendix
