#pragma once

namespace quendix {

// What the API core tells the app shell. Both are called on the main
// queue, fire and forget.
class AppShellServices {
 public:
  virtual ~AppShellServices() = default;
  // The session ended because the service refused it: sets the app state's
  // `sessionEnded` to true.
  virtual void markSessionEnded() = 0;
  // The service requires a newer build (an answer with status 426).
  virtual void handleServerRequiresUpdate() = 0;
};

}  // namespace quendix
