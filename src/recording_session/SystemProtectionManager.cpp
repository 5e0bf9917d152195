#include "recording_session/SystemProtectionManager.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "logging/Logger.h"

namespace quendix {

constexpr Logger::Component kSystemProtectionLog{"SYSTEM_PROTECTION"};

using Kind = PowerAssertions::Kind;

SystemProtectionManager::SystemProtectionManager(std::shared_ptr<PowerAssertions> power)
    : power_(std::move(power)) {
  if (!power_) throw std::invalid_argument("the system protection needs a power service");
}

SystemProtectionManager::~SystemProtectionManager() {
  releaseSleepDelay();
}

Subscription SystemProtectionManager::observeSleep(std::function<void()> onSleep) {
  std::lock_guard lock(sleepLock_);
  const auto key = ++lastWatcher_;
  sleepWatchers_.emplace(key, std::move(onSleep));
  return Subscription([this, key] {
    std::lock_guard lock(sleepLock_);
    sleepWatchers_.erase(key);
  });
}

void SystemProtectionManager::takeSleepDelay() {
  {
    std::lock_guard lock(sleepLock_);
    if (sleepDelay_) return;
  }
  auto taken =
      power_->delaySleep(kSleepDelayName, kSleepDelayWhy,
                         [this](std::function<void()> done) { onSuspend(std::move(done)); });
  if (!taken.ok()) {
    kSystemProtectionLog.warning("Couldn't hold back a suspend for the recording (error: " +
                                 std::to_string(taken.code) + ")");
    return;
  }
  std::lock_guard lock(sleepLock_);
  sleepDelay_ = std::move(taken.delay);
}

void SystemProtectionManager::onSuspend(std::function<void()> done) {
  std::vector<std::function<void()>> watchers;
  {
    std::lock_guard lock(sleepLock_);
    for (const auto& [key, watcher] : sleepWatchers_) watchers.push_back(watcher);
    if (!watchers.empty()) suspendDone_ = done;
  }
  // Nothing to finish: the suspend need not wait.
  if (watchers.empty()) {
    done();
    return;
  }
  kSystemProtectionLog.info("Holding the suspend back until the recording is finished");
  for (const auto& watcher : watchers) watcher();
}

void SystemProtectionManager::releaseSleepDelay() {
  std::unique_ptr<PowerAssertions::SleepDelay> delay;
  std::function<void()> done;
  {
    std::lock_guard lock(sleepLock_);
    delay = std::move(sleepDelay_);
    done = std::exchange(suspendDone_, nullptr);
  }
  if (done) done();
  // Outside the lock: the delay's thread may be waiting for it.
  delay.reset();
}

bool SystemProtectionManager::preventSystemSleep() {
  auto taken = power_->create(Kind::preventUserIdleSystemSleep, kSystemSleepName,
                              std::string(kSystemSleepDetails));
  if (!taken.ok()) return false;
  sleepAssertionID_ = taken.id;
  return true;
}

bool SystemProtectionManager::preventDisplaySleep() {
  auto taken = power_->create(Kind::preventUserIdleDisplaySleep, kDisplaySleepName,
                              std::string(kDisplaySleepDetails));
  if (!taken.ok()) return false;
  displayAssertionID_ = taken.id;
  return true;
}

bool SystemProtectionManager::enableRecordingProtections() {
  if (isProtectionActive_) {
    kSystemProtectionLog.warning("Protections already active");
    return true;
  }
  kSystemProtectionLog.info("Enabling recording protections...");
  const bool system = preventSystemSleep();
  if (system) {
    kSystemProtectionLog.success("✓ System sleep prevention enabled");
  } else {
    kSystemProtectionLog.error("✗ Failed to prevent system sleep");
  }
  const bool display = preventDisplaySleep();
  if (display) {
    kSystemProtectionLog.success("✓ Display sleep prevention enabled");
  } else {
    kSystemProtectionLog.error("✗ Failed to prevent display sleep");
  }
  // The suspend delay stands alone: a desktop that refuses idle locks may
  // still announce a suspend.
  takeSleepDelay();
  if (system && display) {
    isProtectionActive_ = true;
    kSystemProtectionLog.success("All recording protections enabled successfully");
    return true;
  }
  kSystemProtectionLog.warning("Some protections failed, cleaning up...");
  releaseRecordingAssertions();
  return false;
}

void SystemProtectionManager::disableRecordingProtections() {
  releaseSleepDelay();
  if (!isProtectionActive_) {
    kSystemProtectionLog.info("No active protections to disable");
    return;
  }
  releaseRecordingAssertions();
}

void SystemProtectionManager::releaseRecordingAssertions() {
  kSystemProtectionLog.info("Disabling recording protections...");
  if (sleepAssertionID_ != PowerAssertions::kNoAssertion) {
    if (int code = power_->release(sleepAssertionID_); code != 0) {
      kSystemProtectionLog.error(
          "✗ Failed to release system sleep assertion (error: " + std::to_string(code) + ")");
    } else {
      kSystemProtectionLog.success("✓ System sleep prevention released");
      sleepAssertionID_ = PowerAssertions::kNoAssertion;
    }
  }
  if (displayAssertionID_ != PowerAssertions::kNoAssertion) {
    if (int code = power_->release(displayAssertionID_); code != 0) {
      kSystemProtectionLog.error(
          "✗ Failed to release display sleep assertion (error: " + std::to_string(code) + ")");
    } else {
      kSystemProtectionLog.success("✓ Display sleep prevention released");
      displayAssertionID_ = PowerAssertions::kNoAssertion;
    }
  }
  isProtectionActive_ = false;
  kSystemProtectionLog.success("All recording protections disabled");
}

void SystemProtectionManager::forceDisableProtections() {
  kSystemProtectionLog.warning("Force disabling all protections...");
  if (sleepAssertionID_ != PowerAssertions::kNoAssertion) {
    power_->release(sleepAssertionID_);
    sleepAssertionID_ = PowerAssertions::kNoAssertion;
  }
  if (displayAssertionID_ != PowerAssertions::kNoAssertion) {
    power_->release(displayAssertionID_);
    displayAssertionID_ = PowerAssertions::kNoAssertion;
  }
  releaseSleepDelay();
  isProtectionActive_ = false;
  kSystemProtectionLog.warning("Force disable completed");
}

void SystemProtectionManager::beginUploadActivity() {
  std::lock_guard lock(uploadLock_);
  if (uploadCount_++ != 0) return;
  auto taken = power_->create(Kind::preventUserIdleSystemSleep, kUploadName, std::nullopt);
  if (taken.ok()) {
    uploadAssertionID_ = taken.id;
  } else {
    uploadAssertionID_ = PowerAssertions::kNoAssertion;
    kSystemProtectionLog.warning("Couldn't keep the computer awake for the upload (error: " +
                                 std::to_string(taken.code) + ")");
  }
}

void SystemProtectionManager::endUploadActivity() {
  std::lock_guard lock(uploadLock_);
  if (uploadCount_ < 1) return;
  if (--uploadCount_ == 0 && uploadAssertionID_ != PowerAssertions::kNoAssertion) {
    power_->release(uploadAssertionID_);
    uploadAssertionID_ = PowerAssertions::kNoAssertion;
  }
}

std::int64_t SystemProtectionManager::uploadCount() const {
  std::lock_guard lock(uploadLock_);
  return uploadCount_;
}

SystemProtectionManager::AssertionId SystemProtectionManager::uploadAssertionId() const {
  std::lock_guard lock(uploadLock_);
  return uploadAssertionID_;
}

}  // namespace quendix
