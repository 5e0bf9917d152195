#include "platform/power/linux/LogindPowerAssertions.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace quendix {
namespace {

// How long one Inhibit call may wait for logind. It answers in a few
// milliseconds; the bound only matters when the bus is wedged, and then the
// recording start (which waits for this call) must not hang for the bus
// library's default of 25 s. Much lower would fail on a machine that is
// briefly busy at login.
constexpr std::chrono::microseconds kCallTimeout = std::chrono::seconds(3);

struct MessageDeleter {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageDeleter>;

struct BusError {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~BusError() { sd_bus_error_free(&error); }
};

}  // namespace

void LogindPowerAssertions::BusDeleter::operator()(sd_bus* bus) const {
  sd_bus_flush_close_unref(bus);
}

LogindPowerAssertions::UniqueFd::UniqueFd(UniqueFd&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

LogindPowerAssertions::UniqueFd& LogindPowerAssertions::UniqueFd::operator=(
    UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LogindPowerAssertions::UniqueFd::~UniqueFd() {
  // Closing the descriptor is what releases the inhibitor lock; close never
  // leaves it open on Linux, even when interrupted.
  if (fd_ >= 0) ::close(fd_);
}

LogindPowerAssertions::LogindPowerAssertions() = default;
LogindPowerAssertions::~LogindPowerAssertions() = default;

int LogindPowerAssertions::ensureBus() {
  if (bus_ && sd_bus_is_open(bus_.get()) > 0) return 0;
  bus_.reset();
  sd_bus* bus = nullptr;
  int r = sd_bus_open_system(&bus);
  if (r < 0) return r;
  bus_.reset(bus);
  return 0;
}

PowerAssertions::AssertionId LogindPowerAssertions::nextFreeId() {
  do {
    ++lastId_;
  } while (lastId_ == kNoAssertion || held_.count(lastId_) != 0);
  return lastId_;
}

PowerAssertions::CreateResult LogindPowerAssertions::create(
    Kind /*kind*/, const std::string& name, const std::optional<std::string>& details) {
  std::lock_guard lock(mutex_);
  if (int r = ensureBus(); r < 0) return {r, kNoAssertion};

  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus_.get(), &raw, "org.freedesktop.login1",
                                         "/org/freedesktop/login1",
                                         "org.freedesktop.login1.Manager", "Inhibit");
  if (r < 0) return {r, kNoAssertion};
  MessagePtr call(raw);
  const std::string& why = details ? *details : name;
  r = sd_bus_message_append(call.get(), "ssss", "idle:sleep", name.c_str(), why.c_str(), "block");
  if (r < 0) return {r, kNoAssertion};

  BusError error;
  sd_bus_message* rawReply = nullptr;
  r = sd_bus_call(bus_.get(), call.get(), static_cast<std::uint64_t>(kCallTimeout.count()),
                  &error.error, &rawReply);
  MessagePtr reply(rawReply);
  if (r < 0) {
    // A dropped connection is reopened by the next call.
    if (sd_bus_is_open(bus_.get()) <= 0) bus_.reset();
    return {r, kNoAssertion};
  }
  int fd = -1;
  r = sd_bus_message_read(reply.get(), "h", &fd);
  if (r < 0) return {r, kNoAssertion};
  // The descriptor belongs to the reply; keep our own copy.
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (own < 0) return {-errno, kNoAssertion};

  AssertionId id = nextFreeId();
  held_.emplace(id, UniqueFd(own));
  return {0, id};
}

int LogindPowerAssertions::release(AssertionId id) {
  UniqueFd fd;
  {
    std::lock_guard lock(mutex_);
    auto it = held_.find(id);
    if (it == held_.end()) return -EINVAL;
    fd = std::move(it->second);
    held_.erase(it);
  }
  return 0;  // fd closes here, outside the lock
}

std::size_t LogindPowerAssertions::heldCount() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

std::shared_ptr<PowerAssertions> PowerAssertions::system() {
  static const auto instance = std::make_shared<LogindPowerAssertions>();
  return instance;
}

}  // namespace quendix
