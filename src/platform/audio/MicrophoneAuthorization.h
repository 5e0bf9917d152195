#pragma once

#include <functional>

namespace quendix {

// Whether the program may record from microphones. Linux has no such
// permission: the system's stand-in always answers authorised; tests script
// the other answers.
class MicrophoneAuthorization {
 public:
  enum class Status { notDetermined, authorized, denied, restricted };

  virtual ~MicrophoneAuthorization() = default;
  virtual Status status() const = 0;
  // Asks the user; `answer` is called once with the grant, on any thread.
  virtual void requestAccess(std::function<void(bool granted)> answer) = 0;
};

}  // namespace quendix
