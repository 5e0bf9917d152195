#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendix {

// Keeps the machine awake while the program works: the recording and upload
// protections of the recording engine sit on top of it.
//
// An assertion is created with a kind, a short name and an optional longer
// reason, and is answered with an id of ours (never 0); it holds until it is
// released with that id or the process ends. Return codes are 0 on success
// and a negative errno value otherwise; callers print them in decimal.
//
//   auto power = std::make_shared<LogindPowerAssertions>();
//   auto taken = power->create(PowerAssertions::Kind::preventUserIdleSystemSleep,
//                              "Quendix — uploading a recording", std::nullopt);
//   if (taken.ok()) power->release(taken.id);
//
// Not counted: two creates give two ids and need two releases.
// Thread-safe: every member may be called from any thread; a call may block
// for a short round trip to the system service.
class PowerAssertions {
 public:
  enum class Kind {
    // Neither the machine nor (for the display kind) the screen may sleep
    // or blank because the user is idle. A suspend the user asks for (lid,
    // menu, power key) is never blocked; see `delaySleep`.
    preventUserIdleSystemSleep,
    preventUserIdleDisplaySleep,
  };
  using AssertionId = std::uint32_t;
  static constexpr AssertionId kNoAssertion = 0;

  struct CreateResult {
    int code = 0;                   // 0 or a negative errno value
    AssertionId id = kNoAssertion;  // set only when code is 0
    bool ok() const { return code == 0; }
  };

  // Holds back a suspend the user asked for while it lives; destroying it
  // gives the delay up.
  class SleepDelay {
   public:
    virtual ~SleepDelay() = default;
  };
  // Called on a thread of the backend when a suspend is asked for. The
  // machine sleeps once `done` has been called (from any thread; calls after
  // the first do nothing) or the system's limit has passed, whichever comes
  // first. After the resume the delay holds for the next suspend again.
  // The handler must not destroy the delay it was given to.
  using SleepHandler = std::function<void(std::function<void()> done)>;

  struct SleepDelayResult {
    int code = 0;                       // 0 or a negative errno value
    std::unique_ptr<SleepDelay> delay;  // set only when code is 0
    // How long the system waits for `done` at most; 0 when it did not say.
    std::chrono::microseconds limit{0};
    bool ok() const { return code == 0; }
  };

  virtual ~PowerAssertions() = default;

  virtual CreateResult create(Kind kind, const std::string& name,
                              const std::optional<std::string>& details) = 0;
  // Returns 0, or a negative errno value (-EINVAL for an id that is not held).
  virtual int release(AssertionId id) = 0;
  // Lets the program finish what it is writing before a suspend: `prepare`
  // is called for every suspend asked for while the delay lives.
  virtual SleepDelayResult delaySleep(const std::string& name, const std::string& why,
                                      SleepHandler prepare) = 0;
};

// "PreventUserIdleSystemSleep" / "PreventUserIdleDisplaySleep": the names the
// recording engine logs and that tests look for.
std::string_view kindName(PowerAssertions::Kind kind);

}  // namespace quendix
