#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/power/fake/FakePowerAssertions.h"
#include "recording_session/SystemProtectionManager.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using Kind = PowerAssertions::Kind;
using Op = FakePowerAssertions::Call::Op;

class SystemProtectionManagerTest : public ::testing::Test {
 protected:
  test::LogCapture log;
  std::shared_ptr<FakePowerAssertions> power = std::make_shared<FakePowerAssertions>();
  SystemProtectionManager manager{power};
};

TEST_F(SystemProtectionManagerTest, RecordingTakesSystemAndDisplayAssertionsOnce) {
  EXPECT_TRUE(manager.enableRecordingProtections());
  EXPECT_TRUE(manager.isProtectionActive());
  const auto calls = power->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, Kind::preventUserIdleSystemSleep);
  EXPECT_EQ(calls[0].name, "Quendix Recording - Prevent System Sleep");
  EXPECT_EQ(calls[0].details,
            "Recording in progress - preventing system sleep to ensure recording quality");
  EXPECT_EQ(calls[1].kind, Kind::preventUserIdleDisplaySleep);
  EXPECT_EQ(calls[1].name, "Quendix Recording - Prevent Display Sleep");
  EXPECT_EQ(calls[1].details, "Recording in progress - keeping display awake");
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"[SYSTEM_PROTECTION] Enabling recording protections...",
                                      "[SYSTEM_PROTECTION] ✓ System sleep prevention enabled",
                                      "[SYSTEM_PROTECTION] ✓ Display sleep prevention enabled",
                                      "[SYSTEM_PROTECTION] All recording protections enabled "
                                      "successfully"}));

  log.clear();
  EXPECT_TRUE(manager.enableRecordingProtections());
  EXPECT_EQ(power->createCount(), 2u) << "the second enable creates nothing";
  EXPECT_EQ(log.messages(),
            std::vector<std::string>{"[SYSTEM_PROTECTION] Protections already active"});

  log.clear();
  manager.disableRecordingProtections();
  EXPECT_TRUE(power->held().empty());
  EXPECT_FALSE(manager.isProtectionActive());
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"[SYSTEM_PROTECTION] Disabling recording protections...",
                                      "[SYSTEM_PROTECTION] ✓ System sleep prevention released",
                                      "[SYSTEM_PROTECTION] ✓ Display sleep prevention released",
                                      "[SYSTEM_PROTECTION] All recording protections disabled"}));
}

TEST_F(SystemProtectionManagerTest, ASuspendWaitsOnlyWhileAWatcherFinishesTheRecording) {
  int told = 0;
  auto watch = manager.observeSleep([&] { ++told; });
  EXPECT_TRUE(manager.enableRecordingProtections());
  ASSERT_EQ(
      power->delays(),
      (std::vector<std::pair<std::string, std::string>>{
          {SystemProtectionManager::kSleepDelayName, SystemProtectionManager::kSleepDelayWhy}}));

  // The lid closes: the watcher is told once and the suspend waits...
  EXPECT_EQ(power->suspend(), 1u);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(power->delaysHoldingSleep(), 1u);
  // ...until the finished recording gives its protections up.
  manager.disableRecordingProtections();
  EXPECT_EQ(power->delaysHoldingSleep(), 0u);
  EXPECT_EQ(power->delayCount(), 0u);

  // With nobody to finish anything the suspend goes on at once.
  watch.reset();
  EXPECT_TRUE(manager.enableRecordingProtections());
  EXPECT_EQ(power->suspend(), 1u);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(power->delaysHoldingSleep(), 0u);
  manager.forceDisableProtections();
  EXPECT_EQ(power->delayCount(), 0u) << "a forced release lets the delay go too";
}

TEST_F(SystemProtectionManagerTest, ASystemWithoutSuspendDelaysStillProtectsTheRecording) {
  power->failNextDelay(-EACCES);
  EXPECT_TRUE(manager.enableRecordingProtections());
  EXPECT_TRUE(manager.isProtectionActive());
  EXPECT_EQ(power->delayCount(), 0u);
  EXPECT_EQ(log.count("Couldn't hold back a suspend for the recording (error: -13)"), 1u);
  manager.disableRecordingProtections();
  EXPECT_TRUE(power->held().empty());
}

TEST_F(SystemProtectionManagerTest, DisableWithoutEnableTouchesNothing) {
  manager.disableRecordingProtections();
  EXPECT_TRUE(power->calls().empty());
  EXPECT_EQ(log.messages(),
            std::vector<std::string>{"[SYSTEM_PROTECTION] No active protections to disable"});
}

TEST_F(SystemProtectionManagerTest, AFailedDisplayAssertionGivesBackTheSystemOne) {
  power->failNextCreate(Kind::preventUserIdleDisplaySleep, -EACCES);
  EXPECT_FALSE(manager.enableRecordingProtections());
  EXPECT_FALSE(manager.isProtectionActive());
  EXPECT_TRUE(power->held().empty()) << "the system assertion was released again";
  EXPECT_EQ(manager.sleepAssertionId(), PowerAssertions::kNoAssertion);
  EXPECT_TRUE(log.contains("[SYSTEM_PROTECTION] ✗ Failed to prevent display sleep"));
  EXPECT_TRUE(log.contains("[SYSTEM_PROTECTION] Some protections failed, cleaning up..."));
  EXPECT_TRUE(log.find("Failed to prevent display sleep")->find("ERROR") != std::string::npos);
}

TEST_F(SystemProtectionManagerTest, AFailedReleaseIsKeptForTheForcedOne) {
  ASSERT_TRUE(manager.enableRecordingProtections());
  const auto systemId = manager.sleepAssertionId();
  power->failNextRelease(-EIO);
  manager.disableRecordingProtections();
  EXPECT_TRUE(
      log.contains("[SYSTEM_PROTECTION] ✗ Failed to release system sleep assertion (error: -5)"));
  EXPECT_FALSE(manager.isProtectionActive());
  EXPECT_EQ(manager.sleepAssertionId(), systemId) << "kept for a later forced release";
  EXPECT_EQ(manager.displayAssertionId(), PowerAssertions::kNoAssertion);

  log.clear();
  manager.forceDisableProtections();
  EXPECT_TRUE(power->held().empty());
  EXPECT_EQ(manager.sleepAssertionId(), PowerAssertions::kNoAssertion);
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"[SYSTEM_PROTECTION] Force disabling all protections...",
                                      "[SYSTEM_PROTECTION] Force disable completed"}));
}

TEST_F(SystemProtectionManagerTest, UploadsShareOneCountedAssertion) {
  manager.beginUploadActivity();
  manager.beginUploadActivity();
  ASSERT_EQ(power->createCount(), 1u);
  EXPECT_EQ(power->calls()[0].name, "Quendix — uploading a recording");
  EXPECT_EQ(power->calls()[0].details, std::nullopt);
  manager.endUploadActivity();
  EXPECT_EQ(power->held().size(), 1u) << "one upload still runs";
  manager.endUploadActivity();
  EXPECT_TRUE(power->held().empty());
  EXPECT_EQ(manager.uploadCount(), 0);

  manager.endUploadActivity();
  EXPECT_EQ(manager.uploadCount(), 0) << "never below zero";
  EXPECT_EQ(power->releaseCount(), 1u);
}

TEST_F(SystemProtectionManagerTest, AFailedUploadAssertionIsNotRetriedWhileUploadsRun) {
  power->failNextCreate(Kind::preventUserIdleSystemSleep, -ENOENT);
  manager.beginUploadActivity();
  manager.beginUploadActivity();
  EXPECT_EQ(power->createCount(), 1u);
  EXPECT_EQ(
      log.count("[SYSTEM_PROTECTION] Couldn't keep the computer awake for the upload (error: -2)"),
      1u);
  manager.endUploadActivity();
  manager.endUploadActivity();
  EXPECT_EQ(power->releaseCount(), 0u);
  EXPECT_EQ(manager.uploadCount(), 0);

  manager.beginUploadActivity();
  EXPECT_EQ(power->createCount(), 2u) << "tried again once the count came back to 0";
  EXPECT_EQ(power->held().size(), 1u);
}

TEST_F(SystemProtectionManagerTest, ForceReleasesOnlyTheRecordingAssertions) {
  manager.beginUploadActivity();
  ASSERT_TRUE(manager.enableRecordingProtections());
  manager.forceDisableProtections();
  const auto held = power->held();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held.begin()->first, manager.uploadAssertionId());
}

TEST_F(SystemProtectionManagerTest, UploadCountingHoldsUnderConcurrentCallers) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        manager.beginUploadActivity();
        manager.endUploadActivity();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(manager.uploadCount(), 0);
  EXPECT_TRUE(power->held().empty());
  EXPECT_EQ(power->createCount(), power->releaseCount());
}

}  // namespace
}  // namespace quendix
