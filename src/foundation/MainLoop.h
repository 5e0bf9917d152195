#pragma once

#include <chrono>
#include <functional>

namespace quendix {

// Drives the main queue on the calling thread, for tests and command-line
// tools (the program uses Qt's event loop instead). Constructing a MainLoop
// makes the calling thread the main thread.
//
//   MainLoop loop;
//   bool done = false;
//   DispatchQueue::main().async([&] { done = true; });
//   ASSERT_TRUE(loop.runUntil([&] { return done; }, std::chrono::seconds(5)));
class MainLoop {
 public:
  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs main-queue blocks until `condition` holds (checked after each
  // block and on entry) or `timeout` of real time has passed; the time-out
  // is a safety net for tests, so it uses the real clock even when a virtual
  // clock is installed. Returns whether the condition held.
  bool runUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Runs the blocks pending now and those they post, until the queue is empty.
  void runPending();
};

}  // namespace quendix
