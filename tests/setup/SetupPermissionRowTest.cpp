#include <gtest/gtest.h>

#include "setup/SetupCopy.h"
#include "setup/SetupPermissionRow.h"

namespace quendix::setup {
namespace {

using S = SetupPermissionStatus;
using P = SetupPermission;
using Row = SetupPermissionRowPresentation;
using Kind = design::HUDButtonStyle::Kind;
using Well = design::StatusWellState;

struct Expected {
  Well well;
  std::string subtitle;
  SubtitleTone tone;
  // Either a status text, or a button with its kind, default and target.
  std::optional<std::string> text;
  std::optional<std::string> button;
  Kind kind = Kind::outline;
  bool isDefault = false;
  Row::Button::Calls calls = Row::Button::Calls::act;
};

TEST(SetupPermissionRow, StatusRequiredAndNextStepTable) {
  struct Case {
    P permission;
    S status;
    bool next;
    Expected expected;
  };
  const std::string screenReason = "Lets Quendix record your screen.";
  const std::string micReason = "Records your voice. You can turn it off per recording.";
  const std::string restartSubtitle = "Allowed. Quendix needs to restart to use it.";
  const std::string turnedOff = "Turned off in System Settings.";
  const Case cases[] = {
      {P::screenRecording, S::checking, true,
       {Well::waiting(), screenReason, SubtitleTone::caption, "Checking…", {}}},
      {P::screenRecording, S::allowed, false,
       {Well::done(), screenReason, SubtitleTone::caption, "Allowed", {}}},
      {P::screenRecording, S::notAllowed, false,
       {Well::icon(design::HUDIcon::area), screenReason, SubtitleTone::caption, {},
        "Open System Settings", Kind::outline, false}},
      {P::screenRecording, S::notAllowed, true,
       {Well::icon(design::HUDIcon::area), screenReason, SubtitleTone::caption, {},
        "Open System Settings", Kind::primary, true}},
      {P::inputMonitoring, S::turnedOff, true,
       {Well::icon(design::HUDIcon::keyboard), turnedOff, SubtitleTone::caption, {},
        "Open System Settings", Kind::primary, true}},
      {P::microphone, S::notAllowed, true,
       {Well::icon(design::HUDIcon::mic), micReason, SubtitleTone::caption, {}, "Allow",
        Kind::outline, false}},
      {P::camera, S::turnedOff, false,
       {Well::icon(design::HUDIcon::camera), turnedOff, SubtitleTone::caption, {},
        "Open System Settings", Kind::outline, false}},
      {P::screenRecording, S::needsRestart, false,
       {Well::attention(design::HUDIcon::restart), restartSubtitle, SubtitleTone::warn, {},
        "Restart Quendix", Kind::outline, false, Row::Button::Calls::restart}},
      {P::accessibility, S::needsRestart, true,
       {Well::attention(design::HUDIcon::restart), restartSubtitle, SubtitleTone::warn, {},
        "Restart Quendix", Kind::primary, true, Row::Button::Calls::restart}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.permission)) + " " + spokenText(c.status) +
                 (c.next ? " next" : ""));
    const auto row = presentPermissionRow(c.permission, c.status, c.next, false);
    EXPECT_EQ(row.content.well, c.expected.well);
    EXPECT_EQ(row.content.subtitle, c.expected.subtitle);
    EXPECT_EQ(row.content.subtitleTone, c.expected.tone);
    if (c.expected.text) {
      const auto* text = std::get_if<Row::StatusText>(&row.accessory);
      ASSERT_NE(text, nullptr) << "a status has a button";
      EXPECT_EQ(text->text, *c.expected.text);
    } else {
      const auto* button = std::get_if<Row::Button>(&row.accessory);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->title, *c.expected.button);
      EXPECT_EQ(button->style.kind, c.expected.kind);
      EXPECT_EQ(button->isDefault, c.expected.isDefault);
      EXPECT_EQ(button->calls, c.expected.calls);
      EXPECT_EQ(button->style.height, 28);
      EXPECT_EQ(button->style.disabledOpacity, 0.4);
    }
  }
}

TEST(SetupPermissionRow, AllowIsNeverTheDefaultAndCheckingHasNoButton) {
  for (auto p : allSetupPermissions()) {
    for (bool next : {false, true}) {
      const auto checking = presentPermissionRow(p, S::checking, next, true);
      EXPECT_TRUE(std::holds_alternative<Row::StatusText>(checking.accessory));
      const auto denied = presentPermissionRow(p, S::notAllowed, next, false);
      const auto& button = std::get<Row::Button>(denied.accessory);
      if (button.title == "Allow") {
        EXPECT_FALSE(button.isDefault);
      }
    }
  }
}

TEST(SetupPermissionRow, RestartHintOnlyWhenSuggestedAndNotAllowed) {
  for (auto status : {S::checking, S::allowed, S::notAllowed, S::turnedOff, S::needsRestart}) {
    SCOPED_TRACE(spokenText(status));
    EXPECT_FALSE(presentPermissionRow(P::screenRecording, status, false, false).showsRestartHint);
    EXPECT_EQ(presentPermissionRow(P::screenRecording, status, false, true).showsRestartHint,
              status != S::allowed);
  }
}

TEST(SetupPermissionRow, BadgeInfoAndSpokenLabel) {
  const auto screen = presentPermissionRow(P::screenRecording, S::notAllowed, false, false);
  EXPECT_EQ(screen.content.badge, "Required");
  EXPECT_FALSE(screen.content.badgeOutlined);
  EXPECT_TRUE(screen.content.info.has_value());
  EXPECT_EQ(screen.content.spokenLabel,
            "Screen Recording, required, not allowed. Lets Quendix record your screen.");

  const auto camera = presentPermissionRow(P::camera, S::turnedOff, false, false);
  EXPECT_EQ(camera.content.badge, "Optional");
  EXPECT_TRUE(camera.content.badgeOutlined);
  EXPECT_FALSE(camera.content.info.has_value());
  EXPECT_EQ(camera.content.spokenLabel,
            "Camera, optional, turned off in System Settings. Adds your face in a bubble. Off "
            "unless you choose it.");

  // The spoken label ends with the reason, not with the restart subtitle.
  const auto restart = presentPermissionRow(P::inputMonitoring, S::needsRestart, false, false);
  EXPECT_EQ(restart.content.spokenLabel,
            "Input Monitoring, required, allowed, Quendix needs to restart to use it. Turns your "
            "clicks and typing into steps.");
}

}  // namespace
}  // namespace quendix::setup
