#include <gtest/gtest.h>

#include "launcher/presentation/LauncherPresentation.h"

namespace quendix::launcher {
namespace {

using design::BannerKind;
using design::HUDIcon;
using design::HUDNoteTone;
using design::HUDPalette;

TEST(LauncherBannerLookTest, ToneAndColourByKindLockForEveryPermission) {
  const HUDPalette& hud = HUDPalette::dark();
  struct Case {
    const char* id;
    BannerKind kind;
    LauncherBannerLook look;
  };
  const Case cases[] = {
      {"offline", BannerKind::info, {HUDNoteTone::info, HUDIcon::alertCircle, hud.info}},
      {"update", BannerKind::success, {HUDNoteTone::info, HUDIcon::alertCircle, hud.info}},
      {"disk", BannerKind::warning, {HUDNoteTone::warn, HUDIcon::warning, hud.warn}},
      {"startErr", BannerKind::error, {HUDNoteTone::danger, HUDIcon::alertCircle, hud.danger}},
      {"permission.screen", BannerKind::warning, {HUDNoteTone::warn, HUDIcon::lock, hud.warn}},
      {"permission.input", BannerKind::info, {HUDNoteTone::info, HUDIcon::lock, hud.info}},
      {"permission.accessibility",
       BannerKind::error,
       {HUDNoteTone::danger, HUDIcon::lock, hud.danger}},
      // Only the prefix counts: a device notice about a permission is not one.
      {"device.camera", BannerKind::warning, {HUDNoteTone::warn, HUDIcon::warning, hud.warn}},
      {"Permission.screen", BannerKind::warning, {HUDNoteTone::warn, HUDIcon::warning, hud.warn}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcherBannerLook(c.id, c.kind, hud), c.look) << c.id;
  }
}

TEST(LauncherSetupTextsTest, CountsAndSpokenRows) {
  EXPECT_EQ(setupStepsLeftText(0), "0 steps left. Each one takes a few seconds.");
  EXPECT_EQ(setupStepsLeftText(1), "1 step left. Each one takes a few seconds.");
  EXPECT_EQ(setupStepsLeftText(4), "4 steps left. Each one takes a few seconds.");
  EXPECT_EQ(setupStepSpokenLabel("Screen Recording", true), "Screen Recording, done");
  EXPECT_EQ(setupStepSpokenLabel("Screen Recording", false), "Screen Recording, to do");
}

}  // namespace
}  // namespace quendix::launcher

namespace quendix::launcher {
namespace {

TEST(LauncherContentTest, PagesByGate) {
  EXPECT_EQ(launcherContent(LauncherGate::ready, LauncherPage::main), LauncherContent::main);
  EXPECT_EQ(launcherContent(LauncherGate::ready, LauncherPage::picker), LauncherContent::picker);
  for (const auto page : {LauncherPage::main, LauncherPage::picker}) {
    EXPECT_EQ(launcherContent(LauncherGate::signedOut, page), LauncherContent::signedOut);
    EXPECT_EQ(launcherContent(LauncherGate::setupIncomplete, page), LauncherContent::setup);
  }
}

TEST(StartButtonPresentationTest, States) {
  using Mark = StartButtonPresentation::Mark;
  using Press = StartButtonPresentation::Press;
  struct Case {
    std::optional<std::string> reason;
    bool starting;
    bool needsWindow;
    StartButtonPresentation want;
  };
  const std::string reason = "Sign in to record";
  const Case cases[] = {
      {{},
       false,
       false,
       {"Start recording", Mark::recordDot, true, Press::start, "Start recording", "", "", {}}},
      {{},
       true,
       false,
       {"Start recording",
        Mark::spinner,
        false,
        Press::start,
        "Start recording",
        "Starting",
        "",
        {}}},
      {{},
       false,
       true,
       {"Choose window\u2026", Mark::none, true, Press::openPicker, "Choose window", "", "", {}}},
      {{},
       true,
       true,
       {"Choose window\u2026",
        Mark::spinner,
        false,
        Press::openPicker,
        "Choose window",
        "Starting",
        "",
        {}}},
      {reason,
       false,
       false,
       {"Start recording", Mark::recordDot, false, Press::start, "Start recording", "", reason,
        reason}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startButtonPresentation(c.reason, c.starting, c.needsWindow), c.want)
        << c.reason.value_or("-") << " " << c.starting << " " << c.needsWindow;
  }
  LauncherModel model;
  model.mode.set(CaptureMode::window);
  model.windowsLoading.set(true);
  EXPECT_EQ(startButtonPresentation(model).press, Press::start) << "while windows load";
  model.windowsLoading.set(false);
  EXPECT_EQ(startButtonPresentation(model).press, Press::openPicker);
}

TEST(LauncherHeaderTitleTest, WorkspaceStates) {
  EXPECT_EQ(launcherHeaderTitle(LauncherGate::signedOut, true, ""),
            LauncherHeaderTitle::productName);
  EXPECT_EQ(launcherHeaderTitle(LauncherGate::ready, true, ""),
            LauncherHeaderTitle::workspacesFailed);
  EXPECT_EQ(launcherHeaderTitle(LauncherGate::ready, true, "Design"),
            LauncherHeaderTitle::workspaceButton)
      << "a known workspace stays after a failure";
  EXPECT_TRUE(workspaceShowsSkeleton(true, ""));
  EXPECT_FALSE(workspaceShowsSkeleton(true, "Design"));
}

TEST(SourceTilePresentationTest, DeviceTileSpeaksItsLongName) {
  const auto device = sourceTilePresentation(CaptureMode::device, 3);
  EXPECT_EQ(device.title, "iPhone/iPad");
  EXPECT_EQ(device.spokenLabel, "iPhone or iPad");
  EXPECT_EQ(device.toolTip, "iPhone or iPad (Ctrl+4)");
  EXPECT_EQ(device.keyDigit, 4);
  EXPECT_EQ(sourceTilePresentation(CaptureMode::screen, 0).toolTip, "Display (Ctrl+1)");
  EXPECT_EQ(sourceTilePresentation(CaptureMode::area, 2).icon, design::HUDIcon::area);
}

TEST(SourceCardsTest, TextsByState) {
  const std::vector<LauncherOption> displays = {
      {"1", "Built-in", std::string("1920 \u00D7 1080 \u00B7 Main")}, {"2", "LG", std::nullopt}};
  EXPECT_EQ(displayCardTexts(displays, "1"),
            (SourceCardTexts{"Built-in", "1920 \u00D7 1080 \u00B7 Main"}))
      << "the card shows the whole detail";
  EXPECT_EQ(displayCardTexts(displays, "9"), (SourceCardTexts{"Display", std::nullopt}));

  EXPECT_EQ(displayChangeButton(1, false), (ChangeButtonState{false, false}));
  EXPECT_EQ(displayChangeButton(2, true), (ChangeButtonState{true, false}));
  EXPECT_EQ(displayChangeButton(2, false), (ChangeButtonState{true, true}));
  EXPECT_EQ(deviceChangeButton(2), (ChangeButtonState{true, true}));
  EXPECT_EQ(deviceChangeButton(1), (ChangeButtonState{false, false}));

  LauncherWindowCard card{7, "Notes", "Groceries", "800 \u00D7 600", nullptr, true};
  auto window = windowCardPresentation(card, true, "");
  EXPECT_EQ(window.which, WindowCardPresentation::Case::window) << "shown while loading";
  EXPECT_EQ(window.texts.subtitle, "Notes \u00B7 800 \u00D7 600");
  EXPECT_TRUE(window.showsCaption) << "an empty caption is still placed";
  EXPECT_EQ(windowCardPresentation(std::nullopt, true, "x").which,
            WindowCardPresentation::Case::loading);
  auto none = windowCardPresentation(std::nullopt, false, "");
  EXPECT_EQ(none.which, WindowCardPresentation::Case::none);
  EXPECT_FALSE(none.showsCaption);
  EXPECT_TRUE(none.texts.mutedTitle);

  EXPECT_EQ(areaCardTexts(std::nullopt, "ignored"),
            (SourceCardTexts{"No area selected", "Draw the part of the screen to record.", true,
                             true, 4}));
  EXPECT_EQ(areaCardTexts("800 \u00D7 600", "On Built-in"),
            (SourceCardTexts{"800 \u00D7 600", "On Built-in", false, true, 4}));

  const std::vector<LauncherOption> devices = {{"a", "Ana’s iPhone", std::nullopt}};
  EXPECT_EQ(deviceCardTexts(LauncherDeviceStatus::ready(), devices, "b", "iPad").title, "iPad");
  EXPECT_EQ(deviceCardTexts(LauncherDeviceStatus::ready(), devices, "a", "iPad"),
            (SourceCardTexts{"Ana’s iPhone", "Connected with a cable"}));
  EXPECT_EQ(deviceCardTexts(LauncherDeviceStatus::searching("Looking"), devices, "a", "iPad"),
            (SourceCardTexts{"Looking", std::nullopt, true, true, 1}));
}

TEST(LauncherMenuEntriesTest, SeparatorAboveOffDetailsAndChoice) {
  const std::vector<LauncherOption> options = {{"off", "No microphone", std::nullopt},
                                               {"m1", "Headset", std::string("USB · Stereo")},
                                               {"m2", "Built-in", std::nullopt}};
  std::vector<std::string> chosen;
  const auto choose = [&](const std::string& id) { chosen.push_back(id); };
  auto mic = launcherMenuEntries(LauncherMenuKind::microphone, options, "m1", choose);
  ASSERT_EQ(mic.size(), 4u);
  EXPECT_TRUE(mic[0].isSeparator) << "directly above \"off\", wherever it stands";
  EXPECT_EQ(mic[0].title, "");
  EXPECT_TRUE(mic[0].isEnabled);
  EXPECT_EQ(mic[1].title, "No microphone");
  EXPECT_TRUE(mic[2].isChecked);
  EXPECT_FALSE(mic[3].isChecked);
  EXPECT_EQ(mic[2].detail, "USB · Stereo");
  mic[3].action();
  EXPECT_EQ(chosen, std::vector<std::string>{"m2"});

  auto camera = launcherMenuEntries(LauncherMenuKind::camera, options, "x", choose);
  EXPECT_EQ(camera.size(), 4u);
  EXPECT_FALSE(camera[2].detail) << "camera entries carry no detail";
  auto device = launcherMenuEntries(LauncherMenuKind::device, options, "x", choose);
  EXPECT_EQ(device.size(), 3u) << "no separator";
  auto display = launcherMenuEntries(LauncherMenuKind::display, options, "m2", choose);
  EXPECT_EQ(display[1].detail, "USB") << "the part before the first \" · \"";
  EXPECT_TRUE(display[2].isChecked);
  EXPECT_TRUE(launcherMenuEntries(LauncherMenuKind::camera, {}, "off", choose).empty());

  EXPECT_EQ(microphoneRowValue(options, "off"), "No microphone");
  EXPECT_EQ(microphoneRowValue({}, "off"), "No microphone");
  EXPECT_EQ(cameraRowValue(options, "zzz"), "No camera");
}

TEST(SetupStepsPresentationTest, FirstOpenStepIsCurrent) {
  std::vector<LauncherSetupStep> steps = {{"signedIn", "Signed in", "a@b.c", true, ""},
                                          {"microphone", "Microphone", "", false, "Allow"},
                                          {"screenRecording", "Screen", "", true, "Allow"},
                                          {"consent", "Consent", "", false, "Review"}};
  auto p = setupStepsPresentation(steps);
  EXPECT_EQ(p.remaining, 2);
  EXPECT_EQ(p.currentStepID, "microphone");
  for (auto& step : steps) step.isDone = true;
  p = setupStepsPresentation(steps);
  EXPECT_EQ(p.remaining, 0);
  EXPECT_FALSE(p.currentStepID);
}

}  // namespace
}  // namespace quendix::launcher
