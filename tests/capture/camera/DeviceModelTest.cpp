#include "capture/camera/DeviceCaptureContract.h"
#include "capture/camera/DeviceModel.h"

#include <gtest/gtest.h>

namespace quendix {
namespace {

using Availability = DeviceCaptureAvailability;

TEST(DeviceModelTest, LauncherTextsFollowTheAvailability) {
  const DeviceCaptureDevice phone{"id-1", "Ana’s iPhone", DeviceKind::iPhone};
  const DeviceCaptureDevice pad{"id-2", "Studio iPad", DeviceKind::iPad};
  struct Case {
    Availability availability;
    std::string status;
    std::optional<std::string> hint;
  };
  const std::vector<Case> cases = {
      {Availability::searching(), "Looking for your iPhone or iPad…", std::nullopt},
      {Availability::noDevice(), "Connect your iPhone or iPad with a USB cable.",
       "If it’s already connected, try another cable (some only charge) and connect it straight "
       "to your computer, not through a hub."},
      {Availability::needsUnlockOrTrust(DeviceKind::iPhone), "Unlock your iPhone and tap Trust.",
       "If your iPhone asks whether to trust this computer, tap Trust and enter your passcode. "
       "Keep it unlocked while you record."},
      {Availability::needsUnlockOrTrust(DeviceKind::iPad), "Unlock your iPad and tap Trust.",
       "If your iPad asks whether to trust this computer, tap Trust and enter your passcode. Keep "
       "it unlocked while you record."},
      {Availability::needsUnlockOrTrust(DeviceKind::unknown),
       "Unlock your iPhone or iPad and tap Trust.",
       "If your iPhone or iPad asks whether to trust this computer, tap Trust and enter your "
       "passcode. Keep it unlocked while you record."},
      {Availability::ready({phone}), "Ana’s iPhone is ready to record.", std::nullopt},
      {Availability::ready({phone, pad}), "2 devices are ready to record.", std::nullopt},
      {Availability::ready({}), "0 devices are ready to record.", std::nullopt},
      {Availability::cameraAccessDenied(),
       "Quendix needs camera access to record your iPhone or iPad.",
       "Quendix reaches a connected iPhone or iPad as a camera, and no camera here opens. Check "
       "that you may use the video devices (/dev/video*)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.availability.launcherStatusText(), c.status);
    EXPECT_EQ(c.availability.launcherHintText(), c.hint) << c.status;
  }
  EXPECT_NE(Availability::ready({phone}), Availability::ready({pad}));
  EXPECT_NE(Availability::needsUnlockOrTrust(DeviceKind::iPad),
            Availability::needsUnlockOrTrust(DeviceKind::iPhone));
}

TEST(DeviceModelTest, ErrorDescriptionsCarryTheirPayload) {
  using E = DeviceCaptureError;
  const std::vector<std::pair<E, std::string>> cases = {
      {E::cannotAddInput("input not accepted"),
       "Quendix couldn’t start recording your iPhone or iPad (input not accepted). Disconnect "
       "it, connect it again and try once more."},
      {E::noVideoFrames(DeviceKind::iPhone),
       "Quendix isn’t getting a picture from your iPhone. Unlock it, keep the screen on and try "
       "again."},
      {E::noVideoFrames(DeviceKind::unknown),
       "Quendix isn’t getting a picture from your iPhone or iPad. Unlock it, keep the screen on "
       "and try again."},
      {E::deviceDisconnected(DeviceKind::iPad),
       "Your iPad was disconnected, so the recording stopped."},
      {E::captureStopped("busy"), "The recording of your iPhone or iPad stopped (busy)."},
      {E::writerFailed("disk full"), "Quendix couldn’t keep saving the video (disk full)."},
      {E(E::Kind::deviceNotFound),
       "Quendix can’t find your iPhone or iPad. Check that it’s connected and unlocked."},
      {E(E::Kind::cameraAccessDenied),
       "Quendix needs camera access to record your iPhone or iPad. Quendix reaches a connected "
       "iPhone or iPad as a camera, and no camera here opens. Check that you may use the video "
       "devices (/dev/video*)."},
      {E(E::Kind::computerWentToSleep), "Your computer went to sleep, so the recording stopped."},
      {E(E::Kind::serverDoesNotSupportDeviceCapture),
       "Recording an iPhone or iPad isn’t available for your account yet."},
      {E(E::Kind::recordingAlreadyInProgress),
       "Finish the current recording before starting a new one."},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(error.errorDescription(), text);
    EXPECT_FALSE(error.recoverySuggestion().has_value());
  }
  EXPECT_EQ(E::noVideoFrames(DeviceKind::iPad), E::noVideoFrames(DeviceKind::iPad));
  EXPECT_FALSE(E::noVideoFrames(DeviceKind::iPad) == E::noVideoFrames(DeviceKind::iPhone));
}

TEST(DeviceModelTest, KindsRoundTripAndInferenceTakesTheFirstDecidingName) {
  for (auto kind : {DeviceKind::iPhone, DeviceKind::iPad, DeviceKind::unknown}) {
    EXPECT_EQ(deviceKindFromRawValue(rawValue(kind)), kind);
  }
  EXPECT_EQ(displayName(DeviceKind::unknown), "iPhone or iPad");
  EXPECT_FALSE(deviceKindFromRawValue("iPhone").has_value());
  EXPECT_FALSE(deviceKindFromRawValue("watch").has_value());

  struct Case {
    std::vector<std::string> names;
    DeviceKind kind;
  };
  const std::vector<Case> cases = {
      {{"iPad Air", "Ana’s iPhone"}, DeviceKind::iPad},
      {{"iPod touch"}, DeviceKind::iPhone},
      {{"Apple Mobile Device", "Studio IPAD"}, DeviceKind::iPad},
      {{"iPhone and iPad hub"}, DeviceKind::iPad},  // "ipad" is tested first
      {{"Camera", "Display"}, DeviceKind::unknown},
      {{}, DeviceKind::unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inferDeviceKind(c.names), c.kind) << (c.names.empty() ? "" : c.names.front());
  }
}

TEST(DeviceModelTest, CanvasRules) {
  using namespace device_canvas;
  const std::vector<std::tuple<double, double, int>> dims = {
      {1179, 1, 1178}, {1.5, 1, 2}, {0, 1, 2}, {3, 1, 2}, {-10, 1, 2}, {1170, 2, 2340},
      {1000.7, 1.5, 1500}};
  for (const auto& [value, scale, expected] : dims) {
    EXPECT_EQ(evenDimension(value, scale), expected) << value << "x" << scale;
  }
  const std::vector<std::tuple<double, double, std::int64_t>> rates = {
      {1920, 1080, 6'500'000}, {3840, 2160, 13'000'000}, {640, 480, 3'000'000},
      {7680, 4320, 14'000'000}, {0, 0, 3'000'000}};
  for (const auto& [w, h, expected] : rates) {
    EXPECT_EQ(videoBitRate(w, h), expected) << w << "x" << h;
  }
  EXPECT_EQ(wholePixelSize(1170.9, 2532.2), std::make_pair(1170, 2532));
}

TEST(DeviceModelTest, OrientationChangeUsesExactlyItsFourKeys) {
  const DeviceOrientationChange change{1500, 2532, 1170, device_canvas::Orientation::landscape};
  EXPECT_EQ(json::dumpCompact(toJson(change)),
            R"({"at_ms":1500,"height":1170,"orientation":"landscape","width":2532})");
  EXPECT_EQ(orientationChangeFromJson(toJson(change)), change);
  EXPECT_THROW(orientationChangeFromJson(json::parse(R"({"atMs":1,"width":1,"height":1,"orientation":"portrait"})")),
               Error);
  EXPECT_THROW(orientationChangeFromJson(json::parse(R"({"at_ms":1,"width":1,"height":1,"orientation":"upside"})")),
               Error);
}

namespace contract = device_capture_contract;

TEST(DeviceCaptureContractTest, StartParametersByKind) {
  const auto phone = contract::startParameters(DeviceKind::iPhone, true);
  EXPECT_EQ(json::dumpCompact(phone),
            R"({"camera_enabled":false,"capture_source":"device_usb",)"
            R"("client_capabilities":{"ai_inference_video_client":false,"companion_events":false,)"
            R"("companion_normalized_events_client":false,"companion_segments_client":false,)"
            R"("main_video_multipart":true,"pause_resume":true,"server_ai_inference":true},)"
            R"("device_model":"iPhone","form_factor":"phone","gesture_capture_enabled":false,)"
            R"("system_audio_enabled":true})");
  const auto pad = contract::startParameters(DeviceKind::iPad, false);
  EXPECT_EQ(pad["form_factor"], "tablet");
  EXPECT_EQ(pad["system_audio_enabled"], false);
  const auto unknown = contract::startParameters(DeviceKind::unknown, true);
  EXPECT_EQ(unknown["device_model"], "iPhone or iPad");
  EXPECT_FALSE(unknown.contains("form_factor"));
  for (const auto& p : {phone, pad, unknown}) {
    EXPECT_FALSE(p.contains("interaction_capture_mode"));
    EXPECT_FALSE(p.contains("device_capture"));
  }
}

TEST(DeviceCaptureContractTest, CompletionCarriesByteExactDetailsText) {
  const std::vector<DeviceOrientationChange> changes = {
      {0, 1170, 2532, device_canvas::Orientation::portrait},
      {4200, 2532, 1170, device_canvas::Orientation::landscape}};
  const auto p =
      contract::completionParameters(DeviceKind::iPad, false, changes, true, 1170.9, 2532.4);
  EXPECT_EQ(p["capture_source"], "device_usb");
  EXPECT_EQ(p["interaction_capture_mode"], "none");
  EXPECT_EQ(p["gesture_capture_enabled"], false);
  EXPECT_EQ(p["form_factor"], "tablet");
  ASSERT_TRUE(p["device_capture"].is_string());
  EXPECT_EQ(p["device_capture"].get<std::string>(),
            R"({"device_audio_present":true,"device_kind":"ipad","initial_orientation":"portrait",)"
            R"("orientation_changes":[{"at_ms":0,"height":2532,"orientation":"portrait","width":1170},)"
            R"({"at_ms":4200,"height":1170,"orientation":"landscape","width":2532}],)"
            R"("transport":"usb","video_height":2532,"video_width":1170})");
  for (const char* key :
       {"device_model", "camera_enabled", "system_audio_enabled", "client_capabilities"}) {
    EXPECT_FALSE(p.contains(key)) << key;
  }

  // Unknown kind, no changes, landscape, no audio.
  const auto u = contract::completionParameters(DeviceKind::unknown, true, {}, false, 1920, 1080);
  EXPECT_FALSE(u.contains("form_factor"));
  EXPECT_EQ(u["device_capture"].get<std::string>(),
            R"({"device_audio_present":false,"device_kind":"unknown",)"
            R"("initial_orientation":"landscape","orientation_changes":[],"transport":"usb",)"
            R"("video_height":1080,"video_width":1920})");
}

TEST(DeviceCaptureContractTest, KeepsOnlyTheFirst200ChangesAndSurvivesBadSizes) {
  std::vector<DeviceOrientationChange> changes;
  for (int i = 0; i < 250; ++i) {
    changes.push_back({i, 10, 20, device_canvas::Orientation::portrait});
  }
  const auto details =
      json::parse(contract::detailsText(DeviceKind::iPhone, false, changes, false, 10, 20));
  ASSERT_EQ(details["orientation_changes"].size(), 200u);
  EXPECT_EQ(details["orientation_changes"].back()["at_ms"], 199);

  const auto bad = json::parse(contract::detailsText(
      DeviceKind::iPhone, false, {}, false, std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(bad["video_width"], 0);
  EXPECT_EQ(bad["video_height"], 0);
}

}  // namespace
}  // namespace quendix
