// The engine's shared instances that reach the machine, made over the
// platform the program was given and installed before anything uses them.
#include "Program.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingState.h"
#include "recording_session/SystemProtectionManager.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix::app {

void Program::installMachine() {
  RecordingState::installShared(platform_.defaults);
  SystemProtectionManager::installShared(
      std::make_shared<SystemProtectionManager>(platform_.power.get()));
  TempFileManager::installShared(platform_.processes.get(), notifications_);
  PendingUploadStore::installShared(std::make_shared<PendingUploadStore>(
      PendingUploadStore::Environment{.files = platform_.files, .instances = platform_.instances}));
}

}  // namespace quendix::app
