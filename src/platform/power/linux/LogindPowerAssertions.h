#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/power/PowerAssertions.h"

typedef struct sd_bus sd_bus;

namespace quendix {

// PowerAssertions on systemd-logind: every assertion is an inhibitor lock
// taken with org.freedesktop.login1.Manager.Inhibit, what "idle", mode
// "block", on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set). That keeps
// logind's idle action (blank, suspend) from running, and nothing else: a
// suspend the user asks for goes through, held back at most by a
// `delaySleep` ("sleep", mode "delay"). logind hands back a file
// descriptor; the lock lasts until that descriptor is closed, which
// `release` does.
//
// The display kind also asks the desktop's screensaver not to blank
// (org.freedesktop.ScreenSaver.Inhibit on the session bus) where one
// answers; without one the logind lock alone is the assertion. The
// screensaver ties its inhibition to our connection, so the session bus
// stays open while one is held, and `release` ends it (UnInhibit).
//
// The ids are ours: a table maps each id to its descriptor. A descriptor
// still held when the object is destroyed is closed then, so the locks
// never outlive their owner.
//
// Thread-safe: one mutex guards the bus connections and the table. Calls
// block for one bus round trip, at most kCallTimeout. Each sleep delay has
// a connection and a thread of its own, which waits for logind's
// PrepareForSleep signal and calls the delay's handler.
class LogindPowerAssertions final : public PowerAssertions {
 public:
  LogindPowerAssertions();
  ~LogindPowerAssertions() override;
  LogindPowerAssertions(const LogindPowerAssertions&) = delete;
  LogindPowerAssertions& operator=(const LogindPowerAssertions&) = delete;

  CreateResult create(Kind kind, const std::string& name,
                      const std::optional<std::string>& details) override;
  int release(AssertionId id) override;
  SleepDelayResult delaySleep(const std::string& name, const std::string& why,
                              SleepHandler prepare) override;

  // Number of locks this object holds.
  std::size_t heldCount() const;

 private:
  struct BusDeleter {
    void operator()(sd_bus* bus) const;
  };
  class UniqueFd {
   public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept;
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();
    int get() const { return fd_; }

   private:
    int fd_;
  };

  struct Held {
    UniqueFd lock;
    std::optional<std::uint32_t> screenSaverCookie;
  };

  int ensureBus();  // 0 or a negative errno; caller holds mutex_
  // The screensaver's cookie, or nothing when none answers; caller holds
  // mutex_.
  std::optional<std::uint32_t> inhibitScreenSaver(const std::string& name, const std::string& why);
  void uninhibitScreenSaver(std::uint32_t cookie);  // caller holds mutex_
  AssertionId nextFreeId();

  mutable std::mutex mutex_;
  std::unique_ptr<sd_bus, BusDeleter> bus_;
  std::unique_ptr<sd_bus, BusDeleter> sessionBus_;
  std::map<AssertionId, Held> held_;
  AssertionId lastId_ = kNoAssertion;
};

}  // namespace quendix
