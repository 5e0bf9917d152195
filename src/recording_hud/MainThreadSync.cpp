#include "recording_hud/MainThreadSync.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/DispatchQueue.h"

namespace quendix::hud {

namespace {
thread_local int mainWaitsDepth = 0;
}

MainWaitsOnThisQueue::MainWaitsOnThisQueue() {
  ++mainWaitsDepth;
}
MainWaitsOnThisQueue::~MainWaitsOnThisQueue() {
  --mainWaitsDepth;
}
bool MainWaitsOnThisQueue::isActive() {
  return mainWaitsDepth > 0;
}

void performOnMainSync(const std::function<void()>& work) {
#ifndef NDEBUG
  if (MainWaitsOnThisQueue::isActive() && !DispatchQueue::main().isCurrent()) {
    std::fputs("performOnMainSync called from a queue the main thread waits on\n", stderr);
    std::abort();
  }
#endif
  performOn(DispatchQueue::main(), work);
}

void openLauncherOnMain(std::function<void()> showLauncher) {
  DispatchQueue::main().async([show = std::move(showLauncher)] {
    if (show) show();
  });
}

}  // namespace quendix::hud
