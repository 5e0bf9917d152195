#include "permissions/PermissionsManager.h"
#include "window_sizing/RecordingPreparationManager.h"
#include "window_sizing/WindowResizer.h"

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
