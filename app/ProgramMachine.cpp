// The recording session's objects, made over the platform the program was
// given before anything uses them.
#include "Program.h"

namespace quendix::app {

void Program::installMachine() {
  // Before anything checks a permission: the checks read the screen, the
  // sound server, the input, the windows and the cameras the program was
  // given.
  probes_.emplace(PermissionsManager::systemProbes(platform_.capture, platform_.sound,
                                                   platform_.input.get(), platform_.windows.get(),
                                                   platform_.cameraAccess.get()));
  session_.emplace(platform_.defaults, platform_.power.get(), *probes_);
}

}  // namespace quendix::app
