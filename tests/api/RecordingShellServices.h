#pragma once

#include <atomic>
#include <functional>

#include "api/AppShellServices.h"
#include "foundation/DispatchQueue.h"

namespace quendix::test {

// Counts what the API core tells the shell, and checks it happens on the
// main queue.
class RecordingShellServices final : public AppShellServices {
 public:
  std::atomic<int> sessionEndedCalls{0};
  std::atomic<int> updateCalls{0};
  std::atomic<bool> offMainCall{false};
  // Runs inside handleServerRequiresUpdate, for ordering checks.
  std::function<void()> onUpdate;

  void markSessionEnded() override {
    offMainCall = offMainCall || !DispatchQueue::main().isCurrent();
    ++sessionEndedCalls;
  }
  void handleServerRequiresUpdate() override {
    offMainCall = offMainCall || !DispatchQueue::main().isCurrent();
    ++updateCalls;
    if (onUpdate) onUpdate();
  }
};

}  // namespace quendix::test
