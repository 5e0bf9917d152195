#include <gtest/gtest.h>

#include "launcher/LauncherState.h"

namespace quendix::launcher {
namespace {

std::vector<std::string> ids(const LauncherStateOutput& out) {
  std::vector<std::string> result;
  for (const auto& banner : out.banners) result.push_back(banner.id);
  return result;
}

LauncherBannerModel external(const char* id) {
  return {id, design::BannerKind::error, id, std::nullopt, std::nullopt};
}

TEST(LauncherState, BannerOrderAndCaptionPriority) {
  struct Case {
    const char* what;
    StateInputs in;
    std::vector<std::string> banners;
    std::optional<std::string> caption;
    bool sourcesDisabled = false;
  };
  std::vector<Case> cases;
  cases.push_back({"all well", {}, {}, std::nullopt});
  {
    StateInputs in;
    in.screenRecordingGranted = false;
    cases.push_back({"no screen recording",
                     in,
                     {"permission.screen"},
                     "Start an X11 session to record.",
                     true});
  }
  {
    StateInputs in;
    in.accessibilityTrusted = false;
    in.inputMonitoringGranted = false;
    cases.push_back({"accessibility before input monitoring",
                     in,
                     {"permission.accessibility"},
                     "Quendix needs window control to record."});
  }
  {
    StateInputs in;
    in.inputMonitoringGranted = false;
    cases.push_back({"input monitoring",
                     in,
                     {"permission.input"},
                     "Quendix needs the XInput extension to record."});
  }
  {
    StateInputs in;
    in.mode = CaptureMode::device;
    in.screenRecordingGranted = false;
    in.deviceCaption = "Connect an iPhone or iPad to record.";
    cases.push_back(
        {"device mode ignores permissions", in, {}, "Connect an iPhone or iPad to record."});
  }
  {
    StateInputs in;
    in.updateRequired = true;
    in.screenRecordingGranted = false;
    cases.push_back({"update above permission",
                     in,
                     {"update", "permission.screen"},
                     "Update Quendix to record.",
                     true});
  }
  {
    StateInputs in;
    in.updateRequired = true;
    in.lifecycle = RecordingLifecycle::recording;
    cases.push_back({"recording beats update", in, {"update"}, "A recording is already running."});
  }
  {
    StateInputs in;
    in.startingDeviceRecording = true;
    cases.push_back({"device start in flight", in, {}, "A recording is already running."});
  }
  {
    StateInputs in;
    in.online = false;
    in.freeBytes = 999'999'999;
    cases.push_back({"offline and low disk", in, {"offline", "disk"}, "Connect to record."});
  }
  {
    StateInputs in;
    in.freeBytes = 999'999'999;
    cases.push_back({"disk blocks", in, {"disk"}, "Free up space to record."});
  }
  {
    StateInputs in;
    in.freeBytes = 1'000'000'000;
    cases.push_back({"disk warns", in, {"disk"}, std::nullopt});
  }
  {
    StateInputs in;
    in.freeBytes = 5'000'000'000;
    cases.push_back({"disk fine", in, {}, std::nullopt});
  }
  {
    StateInputs in;
    in.externalBanners = {external("forbidden"), external("startError")};
    in.freeBytes = 2'000'000'000;
    cases.push_back({"start error above forbidden",
                     in,
                     {"startError", "forbidden", "disk"},
                     "Choose another workspace to record."});
  }
  {
    StateInputs in;
    in.externalBanners = {external("forbidden")};
    in.inputMonitoringGranted = false;
    cases.push_back({"permission caption beats forbidden",
                     in,
                     {"forbidden", "permission.input"},
                     "Quendix needs the XInput extension to record."});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = launcherState(c.in);
    EXPECT_EQ(ids(out), c.banners);
    EXPECT_EQ(out.startDisabledReason, c.caption);
    EXPECT_EQ(out.sourcesDisabled, c.sourcesDisabled);
  }
}

// Each check of what recording needs says what failed and what to do, and
// its button runs the check again.
TEST(LauncherState, PermissionBannersSayWhatFailedAndWhatToDo) {
  struct Case {
    const char* what;
    StateInputs in;
    const char* title;
    const char* message;
  };
  StateInputs noScreen, noWindowControl, noInput;
  noScreen.screenRecordingGranted = false;
  noWindowControl.accessibilityTrusted = false;
  noInput.inputMonitoringGranted = false;
  const Case cases[] = {
      {"display", noScreen, "Screen Recording is off",
       "Quendix can’t reach an X display to record. Start it in an X11 session."},
      {"window control", noWindowControl, "Accessibility is off",
       "Quendix can’t control windows. It needs a window manager that supports EWMH and the "
       "XTEST extension."},
      {"input", noInput, "Input Monitoring is off",
       "Quendix can’t follow your clicks and typing. Check that the X server has the XInput "
       "extension."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = launcherState(c.in);
    ASSERT_EQ(out.banners.size(), 1u);
    EXPECT_EQ(out.banners[0].title, c.title);
    EXPECT_EQ(out.banners[0].message, std::optional<std::string>(c.message));
    EXPECT_EQ(out.banners[0].actionTitle, std::optional<std::string>("Check again"));
  }
}

TEST(LauncherState, DiskTitlesAndUploadStrip) {
  StateInputs in;
  in.freeBytes = 999'999'999;
  EXPECT_EQ(launcherState(in).banners.front().title, "Only 1 GB free.");
  in.freeBytes = 3'000'000'000;
  EXPECT_EQ(launcherState(in).banners.front().title, "Only 3 GB free.");
  in.freeBytes = 450'400'000;
  EXPECT_EQ(launcherState(in).banners.front().title, "Only 450 MB free.");

  in.uploads = {{"Idle", 0.1, false}, {"First", 0.42, true}, {"Second", 0.9, true}};
  EXPECT_EQ(launcherState(in).uploadStrip, "Uploading First \u00B7 42%");
  in.uploads.clear();
  EXPECT_FALSE(launcherState(in).uploadStrip);
}

TEST(LauncherState, GateAndSetupSteps) {
  GateInputs in;
  in.appSignedIn = false;
  EXPECT_EQ(launcherGate(in), LauncherGate::ready) << "the sign-in service still says yes";
  in.authSignedIn = false;
  EXPECT_EQ(launcherGate(in), LauncherGate::signedOut);
  in.appSignedIn = true;
  in.hasAgreedToRecording = false;
  EXPECT_EQ(launcherGate(in), LauncherGate::setupIncomplete);

  in.statuses = {{"microphone", SetupStatus::allowed},
                 {"screenRecording", SetupStatus::needsRestart}};
  const auto steps = launcherSetupSteps(in);
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0].detail, "Your Quendix account");
  EXPECT_TRUE(steps[0].isDone);
  EXPECT_TRUE(steps[1].isDone);
  EXPECT_FALSE(steps[2].isDone);
  EXPECT_FALSE(steps[3].isDone) << "a missing status is not done";
  EXPECT_EQ(steps[5].id, "consent");
  EXPECT_EQ(steps[5].actionTitle, "Review");
  EXPECT_FALSE(steps[5].isDone);
}

TEST(LauncherState, CleanedTextsAndDeviceCaptions) {
  EXPECT_EQ(cleanedText("Can't start..."), "Can\u2019t start\u2026");
  EXPECT_EQ(cleanedText("...."), "\u2026.");
  EXPECT_EQ(deviceStartCaption(DeviceCaptureAvailability::needsUnlockOrTrust(DeviceKind::iPad), ""),
            "Unlock your iPad and tap Trust to record.");
  EXPECT_FALSE(deviceStartCaption(DeviceCaptureAvailability::ready({}), "dev-1"));
  EXPECT_EQ(deviceStartCaption(DeviceCaptureAvailability::ready({}), ""),
            "Connect an iPhone or iPad to record.");
  EXPECT_EQ(deviceStartCaption(DeviceCaptureAvailability::cameraAccessDenied(), ""),
            "Turn on camera access to record.");
  const auto denied = deviceStatus(DeviceCaptureAvailability::cameraAccessDenied());
  ASSERT_EQ(denied.kind, LauncherDeviceStatus::Kind::problem);
  EXPECT_EQ(denied.banner->id, "device.camera");
  EXPECT_EQ(denied.banner->actionTitle, "Check again");
}

}  // namespace
}  // namespace quendix::launcher
