#include <gtest/gtest.h>

#include "platform/system_info/fake/RecordingUrlOpener.h"
#include "recording_hud/HelpLinks.h"
#include "support/LogCapture.h"

namespace quendix::hud {
namespace {

TEST(HelpLinksTest, TheStatusItemFrameNeedsATrayAnchor) {
  design::FixedScreens screens;
  screens.all = {{{0, 0, 1440, 900}, {0, 0, 1440, 875}}};
  EXPECT_EQ(statusItemButtonFrame(std::nullopt, screens), std::nullopt);
  EXPECT_EQ(statusItemButtonFrame(Rect{1300, 0, 24, 24}, screens),
            (std::optional<BottomLeftOriginRect>(BottomLeftOriginRect{1300, 876, 24, 24})));
}

TEST(HelpLinksTest, OpenersAndNames) {
  RecordingUrlOpener opener;
  openHelpSite(opener, [](bool) {});
  EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://help.quendix.com"}));

  test::LogCapture log;
  openPrivacyPane(PrivacyPane::inputMonitoring);
  EXPECT_EQ(log.count("Privacy_ListenEvent"), 1U) << "logged, nothing opened";
  EXPECT_EQ(opener.opened().size(), 1U);
}

}  // namespace
}  // namespace quendix::hud
