// The engine's shared instances that reach the machine, made over the
// platform the program was given and installed before anything uses them.
#include "Program.h"
#include "account/AccountMachine.h"
#include "account/NetworkStatus.h"
#include "api/APIEnvironment.h"
#include "recording_session/RecordingState.h"
#include "recording_session/SystemProtectionManager.h"

namespace quendix::app {

void Program::installMachine() {
  AccountMachine::install({.credentials = platform_.credentials,
                           .systemInfo = platform_.systemInfo,
                           .urls = platform_.urls,
                           .defaults = &platform_.defaults,
                           .webBase = APIEnvironment::buildWebBase()});
  RecordingState::installShared(platform_.defaults);
  NetworkStatus::installShared(std::make_shared<NetworkStatus>(platform_.networkPaths()));
  SystemProtectionManager::installShared(
      std::make_shared<SystemProtectionManager>(platform_.power.get()));
}

}  // namespace quendix::app
