#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "recording_hud/RecordingBarPresentation.h"

namespace quendix::hud {
namespace {

using Layout = BarPresentation::Layout;
using MicPart = BarPresentation::MicPart;

RecordingBarIssue captureRow(std::optional<std::string> primary = "Resume") {
  return {"capture", design::BannerKind::error, "Capture stopped", "not shown", primary,
          "Stop and upload", "Delete…"};
}

TEST(RecordingBarPresentationTest, StatesOfTheBar) {
  struct Case {
    const char* name;
    std::function<void(RecordingBarModel&)> set;
    std::function<void(const BarPresentation&)> check;
  };
  const Case cases[] = {
      {"recording", [](RecordingBarModel& m) { m.seconds.set(65); m.isMicrophoneOn.set(true); },
       [](const BarPresentation& p) {
         EXPECT_FALSE(p.showsPausedLayer);
         EXPECT_TRUE(p.showsLiveDot);
         EXPECT_EQ(p.clockText, "1:05");
         EXPECT_EQ(p.clockTone, BarTone::fg);
         EXPECT_EQ(p.micPart, MicPart::levelBars);
         EXPECT_TRUE(p.levelBarsActive);
         EXPECT_EQ(p.spokenLabel, "Recording time, 1 minute, 5 seconds");
         EXPECT_TRUE(p.speaksMicrophoneLevel);
         EXPECT_TRUE(p.pauseResume.enabled && p.restart.enabled && p.stop.enabled &&
                     p.remove.enabled);
         EXPECT_EQ(p.stop.title, "Stop");
       }},
      {"paused",
       [](RecordingBarModel& m) { m.seconds.set(3600); m.isPaused.set(true); m.isMicrophoneOn.set(true); },
       [](const BarPresentation& p) {
         EXPECT_TRUE(p.showsPausedLayer);
         EXPECT_EQ(p.pausedText, "Paused · 1:00:00");
         EXPECT_EQ(p.pauseResume.icon, design::HUDIcon::play);
         EXPECT_EQ(p.pauseResume.spokenLabel, "Resume");
         EXPECT_TRUE(p.pauseResume.prominent);
         EXPECT_FALSE(p.levelBarsActive);
         EXPECT_FALSE(p.speaksMicrophoneLevel);
         EXPECT_EQ(p.spokenLabel, "Paused, recording time 1 hour, 0 minutes, 0 seconds");
       }},
      {"last minute, paused",
       [](RecordingBarModel& m) { m.seconds.set(3552); m.secondsUntilLimit.set(48); m.isPaused.set(true); },
       [](const BarPresentation& p) {
         EXPECT_EQ(p.clockText, "0:48 left");
         EXPECT_EQ(p.clockTone, BarTone::warn);
         EXPECT_EQ(p.spokenLabel, "Recording stops in 48 seconds");
       }},
      {"saving", [](RecordingBarModel& m) { m.isSaving.set(true); m.secondsUntilLimit.set(30); },
       [](const BarPresentation& p) {
         EXPECT_FALSE(p.showsLiveDot);
         EXPECT_EQ(p.clockTone, BarTone::muted);
         EXPECT_TRUE(p.stop.showsSpinner);
         EXPECT_EQ(p.stop.title, "Saving…");
         EXPECT_EQ(p.stop.disabledOpacity, 1.0);
         EXPECT_FALSE(p.stop.enabled || p.pauseResume.enabled || p.restart.enabled ||
                      p.remove.enabled || p.notes.enabled);
       }},
      {"busy", [](RecordingBarModel& m) { m.isBusy.set(true); m.isCameraOn.set(true); },
       [](const BarPresentation& p) {
         EXPECT_FALSE(p.stop.enabled || p.pauseResume.enabled || p.restart.enabled ||
                      p.remove.enabled);
         EXPECT_EQ(p.stop.disabledOpacity, 0.4);
         EXPECT_TRUE(p.notes.enabled && p.cameraPreview.enabled && p.cameraPreview.shown);
       }},
      {"no mic wins",
       [](RecordingBarModel& m) { m.isMicrophoneOn.set(true); m.microphoneLost.set(true); },
       [](const BarPresentation& p) { EXPECT_EQ(p.micPart, MicPart::noMic); }},
      {"camera lost hides the preview button",
       [](RecordingBarModel& m) { m.isCameraOn.set(true); m.cameraLost.set(true); },
       [](const BarPresentation& p) { EXPECT_FALSE(p.cameraPreview.shown); }},
      {"device recording", [](RecordingBarModel& m) { m.deviceName.set("Ann’s iPad"); },
       [](const BarPresentation& p) {
         EXPECT_FALSE(p.restart.shown);
         EXPECT_EQ(p.deviceName, "Ann’s iPad");
       }},
      {"delete confirmation selects Delete only",
       [](RecordingBarModel& m) { m.confirmation.set(RecordingBarConfirmation::cancel); },
       [](const BarPresentation& p) { EXPECT_TRUE(p.remove.selected); EXPECT_FALSE(p.restart.selected); }},
      {"capture stopped, empty primary",
       [](RecordingBarModel& m) {
         m.issues.set({{"disk", design::BannerKind::warning, "Your disk is almost full",
                        "Stop soon to keep this recording.", "Stop and upload", std::nullopt,
                        "never shown"},
                       captureRow(std::nullopt)});
         m.seconds.set(7);
         m.limitNotice.set("5 minutes left. Recording stops and uploads at 60:00.");
       },
       [](const BarPresentation& p) {
         EXPECT_EQ(p.layout, Layout::captureStopped);
         EXPECT_FALSE(p.stop.enabled);
         ASSERT_EQ(p.rows.size(), 3U);
         EXPECT_EQ(p.rows[0].id, "disk");
         EXPECT_TRUE(p.rows[0].titleSemibold);
         EXPECT_EQ(p.rows[0].buttons.size(), 1U) << "a generic row shows at most two buttons";
         EXPECT_TRUE(p.rows[1].isCapture);
         EXPECT_EQ(p.rows[1].detail, "Everything up to 0:07 is kept. Choose what to do next.");
         ASSERT_EQ(p.rows[1].buttons.size(), 3U);
         EXPECT_EQ(p.rows[1].buttons[0].title, "");
         EXPECT_TRUE(p.rows[1].buttons[0].isDefault);
         EXPECT_EQ(p.rows[1].buttons[2].kind, design::HUDButtonStyle::Kind::dangerText);
         EXPECT_TRUE(p.rows[2].isNotice);
         EXPECT_EQ(p.rows[2].icon, design::HUDIcon::clock);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBarModel model;
    c.set(model);
    c.check(presentBar(model, {}));
  }
}

TEST(RecordingBarPresentationTest, ReturnPressesTheCaptureRowsPrimaryAndEscapeEndsFocus) {
  RecordingBarModel model;
  std::vector<std::string> calls;
  model.onIssueAction = [&](const std::string& id, RecordingBarIssueButton b) {
    calls.push_back(id + (b == RecordingBarIssueButton::primary ? ":primary" : ":other"));
  };
  model.onEndFocus = [&] { calls.push_back("endFocus"); };
  pressBarKey(model, HUDKey::returnKey);
  EXPECT_TRUE(calls.empty()) << "Return does nothing without a capture row";
  model.issues.set({captureRow(std::nullopt)});
  pressBarKey(model, HUDKey::returnKey);
  pressBarKey(model, HUDKey::escape);
  EXPECT_EQ(calls, (std::vector<std::string>{"capture:primary", "endFocus"}));
}

TEST(RecordingBarPresentationTest, ConfirmationKeysKeepRecordingAndNothingWhileBusy) {
  RecordingBarModel model;
  int kept = 0;
  std::vector<RecordingBarConfirmation> confirmed;
  model.onDismissConfirmation = [&] { ++kept; };
  model.onConfirm = [&](RecordingBarConfirmation c) { confirmed.push_back(c); };

  model.confirmation.set(RecordingBarConfirmation::restart);
  auto p = presentConfirmation(model);
  EXPECT_EQ(p.title, "Restart recording?");
  EXPECT_EQ(p.confirmTitle, "Restart");
  EXPECT_EQ(p.confirmKind, design::HUDButtonStyle::Kind::outline);
  pressConfirmKey(model, HUDKey::returnKey);
  pressConfirmKey(model, HUDKey::escape);
  EXPECT_EQ(kept, 2);
  EXPECT_TRUE(confirmed.empty()) << "Return never confirms";
  pressConfirm(model);

  model.confirmation.set(std::nullopt);
  p = presentConfirmation(model);
  EXPECT_EQ(p.title, "Delete this recording?") << "nil shows the delete texts";
  EXPECT_EQ(p.body, "It can’t be recovered.");
  EXPECT_EQ(p.confirmKind, design::HUDButtonStyle::Kind::destructive);

  model.confirmation.set(RecordingBarConfirmation::cancel);
  model.isBusy.set(true);
  EXPECT_FALSE(presentConfirmation(model).buttonsEnabled);
  pressConfirmKey(model, HUDKey::returnKey);
  pressConfirmKey(model, HUDKey::escape);
  pressConfirm(model);
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(confirmed, (std::vector<RecordingBarConfirmation>{RecordingBarConfirmation::restart}));
}

TEST(RecordingBarPresentationTest, CaptureStoppedNeedsTheExactId) {
  RecordingBarModel model;
  EXPECT_FALSE(model.isCaptureStopped());
  for (const char* id : {"Capture", "capture "}) {
    model.issues.set({{id, design::BannerKind::error, "t"}});
    EXPECT_FALSE(model.isCaptureStopped()) << id;
  }
  model.issues.set({{"disk", design::BannerKind::warning, "t"}, captureRow()});
  EXPECT_TRUE(model.isCaptureStopped());
}

}  // namespace
}  // namespace quendix::hud
