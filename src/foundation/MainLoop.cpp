#include "foundation/MainLoop.h"

#include <algorithm>

#include "foundation/DispatchQueue.h"

namespace quendix {
namespace {

// How often runUntil re-checks its condition while no main block arrives,
// for conditions that other threads change without posting to the main
// queue. Short enough not to slow tests down, long enough not to spin.
constexpr auto kRecheckInterval = std::chrono::milliseconds(2);

}  // namespace

MainLoop::MainLoop() {
  DispatchQueue::becomeMainThread();
}

MainLoop::~MainLoop() = default;

bool MainLoop::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  DispatchQueue::becomeMainThread();
  // Real time on purpose: with a virtual clock installed nothing would ever
  // end a test whose condition never holds.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (DispatchQueue::runNextMainBlock({})) continue;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return condition();
    DispatchQueue::runNextMainBlock(std::min(deadline, now + kRecheckInterval));
  }
}

void MainLoop::runPending() {
  DispatchQueue::becomeMainThread();
  while (DispatchQueue::runNextMainBlock({})) {
  }
}

}  // namespace quendix
