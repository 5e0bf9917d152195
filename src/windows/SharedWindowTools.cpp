#include "permissions/PermissionsManager.h"
#include "windows/RecordingPreparationManager.h"
#include "windows/WindowResizer.h"

namespace quendix {

WindowResizer& WindowResizer::shared() {
  static WindowResizer instance(WindowServer::system(), [] {
    return PermissionsManager::shared().isAccessibilityPermissionGranted.value();
  });
  return instance;
}

RecordingPreparationManager& RecordingPreparationManager::shared() {
  static RecordingPreparationManager instance(WindowServer::system());
  return instance;
}

}  // namespace quendix
