#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "foundation/Subscription.h"
#include "platform/power/PowerAssertions.h"

namespace quendix {

// Keeps the machine awake for the program's work: while a recording runs
// neither the machine nor its display may sleep on idle (two assertions);
// while any upload runs the machine may not sleep on idle (one assertion
// shared by all uploads, counted). A suspend the user asks for while a
// recording runs is held back (as long as the system allows) while a sleep
// watcher finishes the recording: until the protections are disabled,
// which the finish does once its files are on disk.
//
//   SystemProtectionManager protection(power);
//   protection.beginUploadActivity();   // first upload takes the assertion
//   protection.beginUploadActivity();   // second one only counts
//   protection.endUploadActivity();
//   protection.endUploadActivity();     // last one releases it
//
// Threads: the upload operations may be called from any thread; one mutex
// serialises them, including the calls into the power service. The
// recording operations take no lock and must not run concurrently with
// each other: capture start, clean-up and termination call them one at a
// time.
class SystemProtectionManager {
 public:
  using AssertionId = PowerAssertions::AssertionId;

  // On the machine's power service; the program makes one and hands it on.
  explicit SystemProtectionManager(std::shared_ptr<PowerAssertions> power);
  ~SystemProtectionManager();
  SystemProtectionManager(const SystemProtectionManager&) = delete;
  SystemProtectionManager& operator=(const SystemProtectionManager&) = delete;

  // Takes the recording's system and display assertions; true when both are
  // held. When one fails, the other is released again and the answer is
  // false. A second call while active takes nothing and answers true. Also
  // takes the suspend delay; a system that gives none only loses the wait.
  bool enableRecordingProtections();
  // Releases the recording assertions and lets a held-back suspend go on.
  // A release that fails keeps its id for `forceDisableProtections`.
  void disableRecordingProtections();
  // Releases every recording assertion id still stored, ignoring failures,
  // and the suspend delay. Leaves the upload assertion alone.
  void forceDisableProtections();
  // `onSleep` is called, on a thread of the power service, when a suspend
  // is asked for while the recording protections are on; the suspend then
  // waits for their release. Without a watcher it goes on at once.
  Subscription observeSleep(std::function<void()> onSleep);
  // One upload started / ended; the upload assertion is held while the
  // count is above 0 (unless taking it failed, which is not retried until
  // the count has come back to 0). An end without a begin does nothing.
  void beginUploadActivity();
  void endUploadActivity();

  // For diagnostics and tests.
  bool isProtectionActive() const { return isProtectionActive_; }
  AssertionId sleepAssertionId() const { return sleepAssertionID_; }
  AssertionId displayAssertionId() const { return displayAssertionID_; }
  std::int64_t uploadCount() const;
  AssertionId uploadAssertionId() const;

  // Assertion names and reasons.
  static constexpr const char* kSystemSleepName = "Quendix Recording - Prevent System Sleep";
  static constexpr const char* kSystemSleepDetails =
      "Recording in progress - preventing system sleep to ensure recording quality";
  static constexpr const char* kDisplaySleepName = "Quendix Recording - Prevent Display Sleep";
  static constexpr const char* kDisplaySleepDetails =
      "Recording in progress - keeping display awake";
  static constexpr const char* kUploadName = "Quendix — uploading a recording";
  static constexpr const char* kSleepDelayName = "Quendix Recording";
  static constexpr const char* kSleepDelayWhy =
      "Finishing the recording before the computer sleeps";

 private:
  bool preventSystemSleep();
  bool preventDisplaySleep();
  void releaseRecordingAssertions();
  void takeSleepDelay();
  void releaseSleepDelay();
  void onSuspend(std::function<void()> done);

  std::shared_ptr<PowerAssertions> power_;
  // Recording protection: touched by one caller at a time (see above).
  AssertionId sleepAssertionID_ = PowerAssertions::kNoAssertion;
  AssertionId displayAssertionID_ = PowerAssertions::kNoAssertion;
  bool isProtectionActive_ = false;
  // Upload protection.
  mutable std::mutex uploadLock_;
  std::int64_t uploadCount_ = 0;
  AssertionId uploadAssertionID_ = PowerAssertions::kNoAssertion;
  // Suspend delay: the power service's thread calls in.
  std::mutex sleepLock_;
  std::unique_ptr<PowerAssertions::SleepDelay> sleepDelay_;
  std::function<void()> suspendDone_;  // a suspend held back, to let go
  std::map<std::uint64_t, std::function<void()>> sleepWatchers_;
  std::uint64_t lastWatcher_ = 0;
};

}  // namespace quendix
