#include "ProgramSession.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#include "Services/Recording/RecordingManager.h"
#include "foundation/MainLoop.h"
#include "logging/Logger.h"
#include "platform/power/PowerAssertions.h"

namespace quendix::app {

ProgramSession::ProgramSession(UserDefaults& defaults, std::shared_ptr<PowerAssertions> power,
                               PermissionsManager::Probes probes)
    : state(defaults),
      sessions(RecordingSessionCenter::create(defaults)),
      protection(std::make_shared<SystemProtectionManager>(std::move(power))),
      permissions(std::move(probes), defaults) {}

ProgramSession::~ProgramSession() = default;

RecordingManager& ProgramSession::manager() const {
  std::lock_guard lock(mutex_);
  if (manager_ == nullptr)
    throw std::logic_error("the recording manager is reached while the program has none");
  return *manager_;
}

Task<> ProgramSession::run(std::function<void(RecordingManager&)> body) {
  std::lock_guard lock(mutex_);
  if (manager_ == nullptr)
    throw std::logic_error("the recording manager is called while the program has none");
  std::erase_if(running_, [](const Task<>& task) { return task.isFinished(); });
  auto task = Task<>::detached(
      [manager = manager_, body = std::move(body)](std::stop_token) { body(*manager); });
  running_.push_back(task);
  ++calls_;
  return task;
}

void ProgramSession::open(RecordingManager& manager) {
  std::lock_guard lock(mutex_);
  if (manager_ != nullptr) throw std::logic_error("the recording manager is made twice");
  manager_ = &manager;
}

void ProgramSession::close(std::function<void()> backgroundWork) {
  RecordingManager* manager = nullptr;
  {
    std::lock_guard lock(mutex_);
    manager = manager_;
  }
  if (manager == nullptr) return;
  // The tasks hop to the main thread (this one) as they go: it serves them
  // while it waits. A call may start the manager's own work, and that work
  // a call, so the wait ends only once a round finds neither.
  MainLoop loop;
  const auto finished = [this] {
    std::lock_guard lock(mutex_);
    std::erase_if(running_, [](const Task<>& task) { return task.isFinished(); });
    return running_.empty();
  };
  const auto await = [&] {
    while (!loop.runUntil(finished, std::chrono::seconds(10)))
      Logger::warning("The program waits for its recording's tasks to end");
  };
  for (;;) {
    std::size_t calls = 0;
    {
      std::lock_guard lock(mutex_);
      calls = calls_;
    }
    await();
    const auto background = Task<>::detached([manager, &backgroundWork](std::stop_token) {
      manager->waitForBackgroundWork();
      if (backgroundWork) backgroundWork();
    });
    {
      std::lock_guard lock(mutex_);
      running_.push_back(background);
    }
    await();
    std::lock_guard lock(mutex_);
    if (calls_ == calls) {
      manager_ = nullptr;
      return;
    }
  }
}

}  // namespace quendix::app
