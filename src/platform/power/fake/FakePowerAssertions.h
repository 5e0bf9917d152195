#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/power/PowerAssertions.h"

namespace quendix {

// A PowerAssertions that takes no lock on the machine: it records every
// call, hands out ids 1, 2, 3, ... and can be told to fail. Sleep delays
// are kept until destroyed; `suspend` and `resume` play what the system
// does when the user sends the machine to sleep. Thread-safe.
class FakePowerAssertions final : public PowerAssertions {
 public:
  struct Call {
    enum class Op { create, release } op;
    std::optional<Kind> kind;            // create only
    std::string name;                    // create only
    std::optional<std::string> details;  // create only
    AssertionId id = kNoAssertion;       // the id given out or asked to release
    int code = 0;                        // what the call answered
  };

  CreateResult create(Kind kind, const std::string& name,
                      const std::optional<std::string>& details) override;
  int release(AssertionId id) override;
  SleepDelayResult delaySleep(const std::string& name, const std::string& why,
                              SleepHandler prepare) override;

  // The next create of `kind` answers `code` (negative) instead of an id.
  void failNextCreate(Kind kind, int code);
  // Every create of `kind` fails with `code` until cleared with 0.
  void failCreates(Kind kind, int code);
  // The next release answers `code` and keeps the assertion held.
  void failNextRelease(int code);

  // The next delaySleep answers `code` (negative) and keeps nothing.
  void failNextDelay(int code);
  // The system's limit that delaySleep reports.
  void setDelayLimit(std::chrono::microseconds limit);
  // A suspend is asked for: calls the handler of every live delay not yet
  // asked since the last resume (on the caller's thread, outside the lock);
  // answers how many were called.
  std::size_t suspend();
  // The machine is back: every live delay holds for the next suspend.
  void resume();
  // Live delays.
  std::size_t delayCount() const;
  // Live delays asked by `suspend` whose `done` has not come yet: while
  // above 0 the machine would not sleep before the limit.
  std::size_t delaysHoldingSleep() const;
  // (name, why) of every live delay, oldest first.
  std::vector<std::pair<std::string, std::string>> delays() const;

  std::vector<Call> calls() const;
  std::size_t createCount() const;
  std::size_t releaseCount() const;
  // Ids created and not yet released, with their kinds.
  std::map<AssertionId, Kind> held() const;
  void clearCalls();

 private:
  struct Delay {
    std::string name;
    std::string why;
    SleepHandler prepare;
    bool asked = false;
    bool done = false;
  };
  // Shared with the delays handed out and their `done` callbacks, which may
  // outlive this object.
  struct DelayTable {
    std::mutex mutex;
    std::map<std::uint64_t, Delay> delays;
    std::uint64_t lastKey = 0;
    // Bumped by every resume: a `done` of an earlier suspend is void.
    std::uint64_t round = 0;
  };
  class FakeSleepDelay;

  std::shared_ptr<DelayTable> delayTable_ = std::make_shared<DelayTable>();

  mutable std::mutex mutex_;
  std::optional<int> failNextDelay_;
  std::chrono::microseconds delayLimit_{5'000'000};
  std::vector<Call> calls_;
  std::map<AssertionId, Kind> held_;
  std::map<Kind, int> failOnce_;
  std::map<Kind, int> failAlways_;
  std::optional<int> failNextRelease_;
  AssertionId lastId_ = kNoAssertion;
};

}  // namespace quendix
