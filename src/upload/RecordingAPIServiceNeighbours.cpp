// The program's neighbours of the recording endpoints client: what it
// reads of the build, the user's settings and the workspace target store.

#include <algorithm>
#include <cctype>

#include "account/WorkspaceTargetStore.h"
#include "foundation/AppBuildInfo.h"
#include "foundation/LockedValue.h"
#include "foundation/Text.h"
#include "foundation/UserDefaults.h"
#include "upload/RecordingAPIService.h"

namespace quendix {

namespace {

using Presenter = std::function<void(std::optional<std::string>)>;

LockedValue<Presenter>& noticePresenter() {
  static LockedValue<Presenter> presenter;
  return presenter;
}

// A capture source setting is on unless absent, empty or "off" in any case.
bool sourceEnabled(const char* key) {
  const auto value = UserDefaults::standard().stringForKey(key);
  if (!value || value->empty()) return false;
  return !equalsIgnoringAsciiCase(*value, "off");
}

}  // namespace

void RecordingAPIService::setWorkspaceNoticePresenter(Presenter presenter) {
  noticePresenter().set(std::move(presenter));
}

RecordingAPIService::Neighbours RecordingAPIService::Neighbours::program() {
  Neighbours n;
  n.appShortVersion = []() -> std::optional<std::string> { return AppBuildInfo::version(); };
  n.currentBuildNumber = [] { return AppBuildInfo::buildNumber().value_or(""); };
  n.isMicrophoneEnabled = [] { return sourceEnabled("SelectedMicrophoneSource"); };
  n.isCameraEnabled = [] { return sourceEnabled("SelectedCameraSource"); };
  n.systemAudioEnabled = [] { return UserDefaults::standard().boolForKey("systemAudioEnabled"); };
  n.handOffProjectId = []() -> std::optional<std::string> {
    const auto handOff = WorkspaceTargetStore::shared().currentHandOff();
    return handOff ? handOff->projectId : std::nullopt;
  };
  n.showWorkspaceNotice = [](std::optional<std::string> message) {
    if (const auto presenter = noticePresenter().get()) presenter(std::move(message));
  };
  return n;
}

}  // namespace quendix
