#include "recording_hud/HelpLinks.h"

#include "foundation/DispatchQueue.h"
#include "logging/Logger.h"
#include "platform/system_info/UrlOpener.h"

namespace quendix::hud {

const char* privacyPaneAnchor(PrivacyPane pane) {
  switch (pane) {
    case PrivacyPane::screenRecording:
      return "Privacy_ScreenCapture";
    case PrivacyPane::microphone:
      return "Privacy_Microphone";
    case PrivacyPane::camera:
      return "Privacy_Camera";
    case PrivacyPane::accessibility:
      return "Privacy_Accessibility";
    case PrivacyPane::inputMonitoring:
      return "Privacy_ListenEvent";
  }
  return "";
}

std::optional<BottomLeftOriginRect> statusItemButtonFrame(const std::optional<Rect>& trayAnchor,
                                                          const design::Screens& screens) {
  if (!trayAnchor) return std::nullopt;
  const auto all = screens.screens();
  return flipped(*trayAnchor, all.empty() ? 0 : all.front().frame.height);
}

void openHelpSite(UrlOpener& opener, Required<std::function<void(bool opened)>> done) {
  if (!UrlOpener::isOpenable(helpSiteURL, false)) {
    DispatchQueue::main().async([done = done.get()] { done(false); });
    return;
  }
  opener.open(helpSiteURL, done.get());
}

void openPrivacyPane(PrivacyPane pane) {
  Logger::info(std::string("No privacy settings to open on this desktop (") +
               privacyPaneAnchor(pane) + ")");
}

}  // namespace quendix::hud
