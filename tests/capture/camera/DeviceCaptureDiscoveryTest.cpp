#include "capture/camera/DeviceCaptureDiscovery.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "foundation/MainLoop.h"
#include "platform/camera/fake/FakeExternalCaptureDevices.h"
#include "platform/camera/fake/FakeUsbBus.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Availability = DeviceCaptureAvailability;

const UsbDeviceRecord kLockedIPhone{4776, "iPhone", "00008030001A2B3C4D5E6F70"};

ExternalCaptureDeviceInfo offeredIPhone() {
  return {"00008030-001A2B3C4D5E6F70", "Ana’s iPhone", "Apple Inc.", "iOS Device", true, true};
}

// Discovery over a fake bus and catalogue, on a virtual clock; `settle`
// advances time and runs what the main queue was given.
class DiscoveryTest : public ::testing::Test {
 protected:
  DiscoveryTest() : scoped_(clock_) {
    discovery_ = DeviceCaptureDiscovery::make({usb_, catalogue_, authorization_});
  }
  ~DiscoveryTest() override {
    discovery_->stop();
    loop_.runPending();
  }

  void settle(Clock::Duration step = 0s) {
    loop_.runPending();
    clock_.advance(step);
    loop_.runPending();
  }
  Availability availability() const { return discovery_->availability.value(); }

  MainLoop loop_;
  VirtualClock clock_;
  ScopedClock scoped_;
  test::LogCapture log_;
  std::shared_ptr<FakeUsbBus> usb_ = std::make_shared<FakeUsbBus>();
  std::shared_ptr<FakeExternalCaptureDevices> catalogue_ = std::make_shared<FakeExternalCaptureDevices>();
  std::shared_ptr<FakeCameraAuthorization> authorization_ = std::make_shared<FakeCameraAuthorization>();
  std::shared_ptr<DeviceCaptureDiscovery> discovery_;
};

TEST_F(DiscoveryTest, NothingConnectedSearchesForTwoSecondsThenSaysNoDevice) {
  discovery_->start();
  settle();
  EXPECT_EQ(availability(), Availability::searching());
  settle(1900ms);
  EXPECT_EQ(availability(), Availability::searching());
  settle(200ms);  // the follow-up refresh fires without any device event
  EXPECT_EQ(availability(), Availability::noDevice());
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Availability: Connect your iPhone or iPad with a USB "
                        "cable. (capture devices: [], usb: [])"));
}

TEST_F(DiscoveryTest, LockedPhoneTimelineEndsReadyOnceOffered) {
  discovery_->start();
  settle(5s);
  ASSERT_EQ(availability(), Availability::noDevice());

  usb_->plug(kLockedIPhone);
  settle();
  EXPECT_EQ(availability(), Availability::searching());
  settle(2900ms);
  EXPECT_EQ(availability(), Availability::searching());
  settle(200ms);
  EXPECT_EQ(availability(), Availability::needsUnlockOrTrust(DeviceKind::iPhone));
  EXPECT_EQ(availability().launcherStatusText(), "Unlock your iPhone and tap Trust.");

  catalogue_->connect(offeredIPhone());
  settle();
  const DeviceCaptureDevice expected{"00008030-001A2B3C4D5E6F70", "Ana’s iPhone", DeviceKind::iPhone};
  EXPECT_EQ(availability(), Availability::ready({expected}));
  EXPECT_EQ(discovery_->devices.value(), std::vector<DeviceCaptureDevice>{expected});
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Connected: Ana’s iPhone model=iOS Device muxed=true"));
  EXPECT_TRUE(log_.find("(capture devices: [\"Ana’s iPhone [iphone]\"], usb: [\"iPhone\"])"));

  // Unplugged and plugged again: the grace starts anew.
  catalogue_->disconnect(expected.id);
  usb_->unplug(kLockedIPhone);
  settle();
  EXPECT_EQ(availability(), Availability::noDevice());
  usb_->plug(kLockedIPhone);
  settle(1s);
  EXPECT_EQ(availability(), Availability::searching());
  settle(2100ms);
  EXPECT_EQ(availability(), Availability::needsUnlockOrTrust(DeviceKind::iPhone));
}

TEST_F(DiscoveryTest, RefusedCameraAccessWinsOverDevices) {
  authorization_->setStatus(CameraAuthorization::Status::denied);
  catalogue_->connect(offeredIPhone());
  usb_->plug(kLockedIPhone);
  discovery_->start();
  settle();
  EXPECT_EQ(availability(), Availability::cameraAccessDenied());
  EXPECT_FALSE(discovery_->requestCameraAccess());
  authorization_->setStatus(CameraAuthorization::Status::notDetermined);
  EXPECT_TRUE(discovery_->requestCameraAccess());
  EXPECT_EQ(authorization_->requests(), 1);
}

TEST_F(DiscoveryTest, StoppedDiscoveryKeepsItsLastAnswerAndIgnoresEvents) {
  catalogue_->setAllowStatus(-67);
  discovery_->start();
  settle(3s);
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Could not enable screen capture devices (CMIO status -67)"));
  discovery_->stop();
  EXPECT_FALSE(usb_->isWatching());
  usb_->plug(kLockedIPhone);
  discovery_->refresh();
  settle(10s);
  EXPECT_EQ(availability(), Availability::noDevice());
  EXPECT_TRUE(discovery_->appleCaptureDevices().empty());

  catalogue_->setAllowStatus(0);
  discovery_->start();  // the switch is tried again
  EXPECT_EQ(catalogue_->allowCalls(), 2);
  EXPECT_TRUE(log_.find("[DEVICE_CAPTURE] Screen capture devices enabled"));
}

TEST_F(DiscoveryTest, LifecycleHandOverNeverStops) {
  using Reason = DeviceDiscoveryLifecycle::Reason;
  auto life = DeviceDiscoveryLifecycle::make(discovery_);
  life->begin(Reason::launcher);
  settle();
  life->end(Reason::launcher);
  settle(300ms);
  life->begin(Reason::recording);
  settle(2s);
  EXPECT_TRUE(discovery_->isRunning());
  EXPECT_EQ(log_.count("[DEVICE_CAPTURE] Discovery started"), 1u);

  life->end(Reason::launcher);  // not held: nothing happens
  settle(1s);
  EXPECT_TRUE(discovery_->isRunning());

  life->end(Reason::recording);
  settle(400ms);
  EXPECT_TRUE(discovery_->isRunning());
  settle(200ms);
  EXPECT_FALSE(discovery_->isRunning());
  EXPECT_TRUE(life->reasons().empty());
}

TEST_F(DiscoveryTest, LifecyclesHoldOnlyTheirOwnDiscovery) {
  using Reason = DeviceDiscoveryLifecycle::Reason;
  auto otherDiscovery = DeviceCaptureDiscovery::make(
      {std::make_shared<FakeUsbBus>(), std::make_shared<FakeExternalCaptureDevices>(),
       authorization_});
  auto life = DeviceDiscoveryLifecycle::make(discovery_);
  auto other = DeviceDiscoveryLifecycle::make(otherDiscovery);

  life->begin(Reason::launcher);
  life->begin(Reason::recording);
  other->begin(Reason::recording);
  EXPECT_EQ(life->reasons(), (std::set<Reason>{Reason::launcher, Reason::recording}));
  EXPECT_EQ(other->reasons(), std::set<Reason>{Reason::recording});

  // The other's begin neither holds nor cancels this one's pending stop.
  life->end(Reason::launcher);
  life->end(Reason::recording);
  settle(100ms);
  other->begin(Reason::launcher);
  settle(DeviceDiscoveryLifecycle::kStopDelay);
  EXPECT_FALSE(discovery_->isRunning());
  EXPECT_TRUE(otherDiscovery->isRunning());
  otherDiscovery->stop();
}

TEST_F(DiscoveryTest, APendingStopGoesWithItsLifecycle) {
  using Reason = DeviceDiscoveryLifecycle::Reason;
  auto life = DeviceDiscoveryLifecycle::make(discovery_);
  life->begin(Reason::launcher);
  life->end(Reason::launcher);
  life.reset();
  settle(1s);  // the delayed stop finds nothing to touch
  EXPECT_TRUE(discovery_->isRunning());
}

TEST(DeviceDiscoveryRulesTest, UsbRecordsThatCountAsPhonesOrTablets) {
  const std::vector<UsbDeviceRecord> records = {
      {4760, "", std::nullopt},              // in the range, unnamed
      {0x024f, "Apple Keyboard", "K1"},      // outside the range
      {0x1234, "IPAD Pro", "P1"},            // named like one
      {0x1235, "iPod touch", std::nullopt},  // named like one
      {4783, "Studio Display", "S1"},        // last of the range
  };
  const std::vector<USBMobileDevice> expected = {{"iPhone or iPad", std::nullopt},
                                                 {"IPAD Pro", "P1"},
                                                 {"iPod touch", std::nullopt},
                                                 {"Studio Display", "S1"}};
  EXPECT_EQ(DeviceCaptureDiscovery::mobileDevices(records), expected);
}

TEST(DeviceDiscoveryRulesTest, KindComesFromTheMatchingUsbSerialThenTheName) {
  const std::vector<USBMobileDevice> usb = {{"iPad Air", "00008103-000A1B2C3D4E5F60"},
                                            {"iPhone", "abc123"}};
  struct Case {
    std::string id, name;
    DeviceKind kind;
  };
  const std::vector<Case> cases = {
      {"00008103000a1b2c3d4e5f60", "Studio", DeviceKind::iPad},      // serial inside the id
      {"xx-00008103-000A1B2C3D4E5F60-yy", "iPhone", DeviceKind::iPad},  // product name first
      {"abc123", "Ana’s iPhone", DeviceKind::iPhone},  // too short to match: name decides
      {"ffffffffffffffffff", "Display", DeviceKind::unknown},
  };
  for (const auto& c : cases) {
    const ExternalCaptureDeviceInfo info{c.id, c.name, "Apple Inc.", "iOS Device", true, true};
    EXPECT_EQ(DeviceCaptureDiscovery::makeDevice(info, usb).kind, c.kind) << c.id;
  }
  EXPECT_EQ(DeviceCaptureDiscovery::normalizedHexIdentifier("00:AB-cd.xyz9"), "00abcd9");
}

TEST(DeviceDiscoveryRulesTest, WhichCaptureDevicesCount) {
  const std::vector<std::pair<ExternalCaptureDeviceInfo, bool>> cases = {
      {{"1", "A", "Apple Inc.", "iOS Device", true, true}, true},
      {{"2", "B", "Other", "iPhone15,2", true, true}, true},
      {{"3", "C", "Other", "IPAD", true, true}, true},
      {{"4", "D", "Apple Inc.", "iOS Device", false, true}, false},  // not muxed
      {{"5", "E", "Logitech", "C920", true, true}, false},
  };
  for (const auto& [info, counts] : cases) {
    EXPECT_EQ(DeviceCaptureDiscovery::isAppleCaptureDevice(info), counts) << info.uniqueId;
  }
}

TEST(DeviceDiscoveryRulesTest, DevicesWithoutSerialShareOneSighting) {
  VirtualClock clock;
  ScopedClock scoped(clock);
  MainLoop loop;
  test::LogCapture log;
  auto usb = std::make_shared<FakeUsbBus>();
  usb->plug({4776, "iPhone", std::nullopt});
  usb->plug({4776, "iPhone", std::nullopt});
  auto discovery = DeviceCaptureDiscovery::make(
      {usb, std::make_shared<FakeExternalCaptureDevices>(), std::make_shared<FakeCameraAuthorization>()});
  discovery->start();
  clock.advance(4s);
  loop.runPending();
  EXPECT_TRUE(log.find("usb: [\"iPhone\"])"));
  discovery->stop();
}

}  // namespace
}  // namespace quendix
