#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Task.h"
#include "permissions/PermissionsManager.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "recording_session/SystemProtectionManager.h"

namespace quendix {
class PowerAssertions;
class RecordingManager;
class UserDefaults;
}  // namespace quendix

namespace quendix::app {

class ProgramRecording;

// The recording session's objects that every part of the program reaches:
// what the recording collects, the live session, the sleep guards and the
// permission checks. The program makes them before its phases and drops
// them after; everything the phases make may keep references to them.
//
// The recording manager is made later, over the rest of the program: the
// parts made before it reach it through `manager` and `run`, which the
// program's recording opens once the manager exists.
class ProgramSession {
 public:
  // Over the program's settings (which outlive the session), the machine's
  // power service and the program's permission probes.
  ProgramSession(UserDefaults& defaults, std::shared_ptr<PowerAssertions> power,
                 PermissionsManager::Probes probes);
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  RecordingState state;
  const std::shared_ptr<RecordingSessionCenter> sessions;
  const std::shared_ptr<SystemProtectionManager> protection;
  PermissionsManager permissions;

  // The program's recording manager; reaching it before it is made, or
  // after it went, is a wiring fault and throws std::logic_error.
  RecordingManager& manager() const;
  // The manager blocks its caller: `body` runs with it on a task of its
  // own, which is awaited before the manager goes. Any thread.
  Task<> run(std::function<void(RecordingManager&)> body);

 private:
  friend class ProgramRecording;
  // The manager's owner: hands it over once made, and, before it goes,
  // waits for the tasks `run` started and for the manager's own work
  // (`backgroundWork` waits for the rest of it) while the main thread
  // keeps serving their hops to it. Main thread.
  void open(RecordingManager& manager);
  void close(std::function<void()> backgroundWork);

  mutable std::mutex mutex_;
  RecordingManager* manager_ = nullptr;
  std::vector<Task<>> running_;
  // How many tasks `run` started.
  std::size_t calls_ = 0;
};

}  // namespace quendix::app
