#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/Clock.h"

namespace quendix::test {

// Runs `body` on the calling thread while another thread moves the clock on
// whenever something sleeps on it, so waits inside `body` pass at once.
template <typename F>
void withVirtualTime(VirtualClock& clock, F&& body) {
  std::atomic<bool> done{false};
  std::thread advancer([&] {
    while (!done.load()) {
      if (clock.pendingTimers() > 0) {
        clock.advance(std::chrono::milliseconds(50));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  struct Join {
    std::atomic<bool>& done;
    std::thread& t;
    ~Join() {
      done = true;
      t.join();
    }
  } join{done, advancer};
  body();
}

}  // namespace quendix::test
