#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "platform/power/PowerAssertions.h"

typedef struct sd_bus sd_bus;

namespace quendix {

// PowerAssertions on systemd-logind: every assertion is an inhibitor lock
// taken with org.freedesktop.login1.Manager.Inhibit, what "idle:sleep", mode
// "block", on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set). logind
// hands back a file descriptor; the lock lasts until that descriptor is
// closed, which `release` does. Both kinds map to the same lock: logind has
// no separate display-sleep inhibitor, and "idle" is what keeps its idle
// action (blank, suspend) from running.
//
// The ids are ours: a table maps each id to its descriptor. A descriptor
// still held when the object is destroyed is closed then, so the locks
// never outlive their owner.
//
// Thread-safe: one mutex guards the bus connection and the table. Calls
// block for one bus round trip, at most kCallTimeout.
class LogindPowerAssertions final : public PowerAssertions {
 public:
  LogindPowerAssertions();
  ~LogindPowerAssertions() override;
  LogindPowerAssertions(const LogindPowerAssertions&) = delete;
  LogindPowerAssertions& operator=(const LogindPowerAssertions&) = delete;

  CreateResult create(Kind kind, const std::string& name,
                      const std::optional<std::string>& details) override;
  int release(AssertionId id) override;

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

  int ensureBus();  // 0 or a negative errno; caller holds mutex_
  AssertionId nextFreeId();

  mutable std::mutex mutex_;
  std::unique_ptr<sd_bus, BusDeleter> bus_;
  std::map<AssertionId, UniqueFd> held_;
  AssertionId lastId_ = kNoAssertion;
};

}  // namespace quendix
