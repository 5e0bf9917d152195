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
  const std::string restartSubtitle = "Allowed. Quendix needs to restart to use it.";
  const std::string noDisplay = "Quendix can’t reach an X display. Start it in an X11 session.";
  const std::string noWindowControl =
      "Quendix can’t control windows. Use a window manager that supports EWMH, with XTEST.";
  const std::string noInput =
      "Quendix can’t follow clicks and typing. Check that the X server has XInput.";
  const std::string noPulse = "Quendix can’t reach PulseAudio. Start it, then check again.";
  const std::string noCamera =
      "No camera opens. Plug one in, or check that you may use /dev/video*.";
  const Case cases[] = {
      {P::screenRecording,
       S::checking,
       true,
       {Well::waiting(), screenReason, SubtitleTone::caption, "Checking…", {}}},
      {P::screenRecording,
       S::allowed,
       false,
       {Well::done(), screenReason, SubtitleTone::caption, "Allowed", {}}},
      {P::screenRecording,
       S::notAllowed,
       false,
       {Well::icon(design::HUDIcon::area),
        noDisplay,
        SubtitleTone::caption,
        {},
        "Check Again",
        Kind::outline,
        false}},
      {P::screenRecording,
       S::notAllowed,
       true,
       {Well::icon(design::HUDIcon::area),
        noDisplay,
        SubtitleTone::caption,
        {},
        "Check Again",
        Kind::primary,
        true}},
      {P::accessibility,
       S::notAllowed,
       false,
       {Well::icon(design::HUDIcon::accessibility),
        noWindowControl,
        SubtitleTone::caption,
        {},
        "Check Again",
        Kind::outline,
        false}},
      {P::inputMonitoring,
       S::turnedOff,
       true,
       {Well::icon(design::HUDIcon::keyboard),
        noInput,
        SubtitleTone::caption,
        {},
        "Check Again",
        Kind::primary,
        true}},
      {P::microphone,
       S::notAllowed,
       true,
       {Well::icon(design::HUDIcon::mic),
        noPulse,
        SubtitleTone::caption,
        {},
        "Check Again",
        Kind::outline,
        false}},
      {P::camera,
       S::notAllowed,
       true,
       {Well::icon(design::HUDIcon::camera),
        noCamera,
        SubtitleTone::caption,
        {},
        "Check Again",
        Kind::outline,
        false}},
      {P::camera,
       S::turnedOff,
       false,
       {Well::icon(design::HUDIcon::camera),
        noCamera,
        SubtitleTone::caption,
        {},
        "Check Again",
        Kind::outline,
        false}},
      {P::screenRecording,
       S::needsRestart,
       false,
       {Well::attention(design::HUDIcon::restart),
        restartSubtitle,
        SubtitleTone::warn,
        {},
        "Restart Quendix",
        Kind::outline,
        false,
        Row::Button::Calls::restart}},
      {P::accessibility,
       S::needsRestart,
       true,
       {Well::attention(design::HUDIcon::restart),
        restartSubtitle,
        SubtitleTone::warn,
        {},
        "Restart Quendix",
        Kind::primary,
        true,
        Row::Button::Calls::restart}},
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

// Nothing on this system grants a permission from a button, so a missing
// device or service is only ever looked for again, as the launcher's rows do;
// an optional row never answers Return.
TEST(SetupPermissionRow, UnusableRowsOnlyCheckAgainAndCheckingHasNoButton) {
  for (auto p : allSetupPermissions()) {
    for (bool next : {false, true}) {
      SCOPED_TRACE(std::string(rawValue(p)) + (next ? " next" : ""));
      const auto checking = presentPermissionRow(p, S::checking, next, true);
      EXPECT_TRUE(std::holds_alternative<Row::StatusText>(checking.accessory));
      for (auto status : {S::notAllowed, S::turnedOff}) {
        const auto row = presentPermissionRow(p, status, next, false);
        const auto& button = std::get<Row::Button>(row.accessory);
        EXPECT_EQ(button.title, "Check Again");
        EXPECT_EQ(button.isDefault, next && !SetupCopy::isOptional(p));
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
            "Screen Recording, required, not allowed. Quendix can’t reach an X display. Start it "
            "in an X11 session. Lets Quendix record your screen.");

  const auto camera = presentPermissionRow(P::camera, S::turnedOff, false, false);
  EXPECT_EQ(camera.content.badge, "Optional");
  EXPECT_TRUE(camera.content.badgeOutlined);
  EXPECT_FALSE(camera.content.info.has_value());
  EXPECT_EQ(camera.content.spokenLabel,
            "Camera, optional, turned off. No camera opens. Plug one in, or check that you may use "
            "/dev/video*. Adds your face in a bubble. Off unless you choose it.");
  // A machine without a camera: missing, not refused.
  EXPECT_EQ(presentPermissionRow(P::camera, S::notAllowed, false, false).content.spokenLabel,
            "Camera, optional, not available. No camera opens. Plug one in, or check that you "
            "may use /dev/video*. Adds your face in a bubble. Off unless you choose it.");

  // The spoken label ends with the reason, not with the restart subtitle.
  const auto restart = presentPermissionRow(P::inputMonitoring, S::needsRestart, false, false);
  EXPECT_EQ(restart.content.spokenLabel,
            "Input Monitoring, required, allowed, Quendix needs to restart to use it. Turns your "
            "clicks and typing into steps.");
}

// X11 cannot tell a password field from any other: the window says what is
// recorded as it is and names the display, not a settings program.
TEST(SetupCopy, InfoAndAgreementSayWhatIsTrueHere) {
  const std::pair<P, std::optional<std::string>> info[] = {
      {P::screenRecording,
       "Quendix records the screen through the X display. It only records while you’re "
       "recording, and only what you choose."},
      {P::accessibility,
       "Lets Quendix bring the window you record to the front and resize it, and see which "
       "window you use, so your steps get the right names."},
      {P::inputMonitoring,
       "Lets Quendix notice your clicks and typing while you record, to turn them into the "
       "steps of your guide. Nothing is collected when you’re not recording. Keys typed into "
       "password fields are recorded like any others."},
      {P::microphone, std::nullopt},
      {P::camera, std::nullopt},
  };
  for (const auto& [permission, text] : info)
    EXPECT_EQ(SetupCopy::permissionInfo(permission), text) << rawValue(permission);

  std::vector<std::string> texts = {SetupCopy::kAgreementSummary};
  for (const auto& detail : SetupCopy::agreementDetails()) texts.push_back(detail.body);
  for (auto p : allSetupPermissions()) {
    texts.push_back(reason(p));
    texts.push_back(SetupCopy::permissionInfo(p).value_or(""));
  }
  for (const auto& text : texts) {
    for (const char* promise : {"never recorded", "skip", "leave it out", "left out"})
      EXPECT_EQ(text.find(promise), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace quendix::setup
