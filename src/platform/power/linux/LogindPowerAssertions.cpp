#include "platform/power/linux/LogindPowerAssertions.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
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

constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";

// Takes an inhibitor lock on `bus`; answers our own copy of its descriptor
// or a negative errno.
int inhibit(sd_bus* bus, const char* what, const std::string& who, const std::string& why,
            const char* mode) {
  sd_bus_message* raw = nullptr;
  int r = sd_bus_message_new_method_call(bus, &raw, kLogindService, kLogindPath, kLogindManager,
                                         "Inhibit");
  if (r < 0) return r;
  MessagePtr call(raw);
  r = sd_bus_message_append(call.get(), "ssss", what, who.c_str(), why.c_str(), mode);
  if (r < 0) return r;
  BusError error;
  sd_bus_message* rawReply = nullptr;
  r = sd_bus_call(bus, call.get(), static_cast<std::uint64_t>(kCallTimeout.count()), &error.error,
                  &rawReply);
  MessagePtr reply(rawReply);
  if (r < 0) return r;
  int fd = -1;
  r = sd_bus_message_read(reply.get(), "h", &fd);
  if (r < 0) return r;
  // The descriptor belongs to the reply; keep our own copy.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  return own < 0 ? -errno : own;
}

// One suspend delay: a connection of its own, a "sleep" delay lock, and a
// thread that waits for PrepareForSleep. The lock is closed when the
// handler says it is done (the suspend then goes on) and taken again after
// the resume.
class LogindSleepDelay final : public PowerAssertions::SleepDelay {
 public:
  static PowerAssertions::SleepDelayResult start(const std::string& name, const std::string& why,
                                                 PowerAssertions::SleepHandler prepare) {
    std::unique_ptr<LogindSleepDelay> delay(new LogindSleepDelay(name, why, std::move(prepare)));
    PowerAssertions::SleepDelayResult result;
    result.code = delay->open();
    if (result.code < 0) return result;
    result.limit = delay->readLimit();
    delay->thread_ = std::thread([raw = delay.get()] { raw->run(); });
    result.delay = std::move(delay);
    return result;
  }

  ~LogindSleepDelay() override {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(stopFd_, &one, sizeof one);
      thread_.join();
    }
    sd_bus_slot_unref(matchSlot_);
    if (bus_) sd_bus_flush_close_unref(bus_);
    if (stopFd_ >= 0) ::close(stopFd_);
    std::lock_guard lock(lock_->mutex);
    lock_->closeLocked();
  }

 private:
  // What a `done` may outlive the delay to reach.
  struct Lock {
    std::mutex mutex;
    int fd = -1;              // guarded by mutex
    std::uint64_t round = 0;  // guarded by mutex; bumped at every new lock
    void closeLocked() {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  };

  LogindSleepDelay(std::string name, std::string why, PowerAssertions::SleepHandler prepare)
      : name_(std::move(name)), why_(std::move(why)), prepare_(std::move(prepare)) {}

  int open() {
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) return -errno;
    int r = sd_bus_open_system(&bus_);
    if (r < 0) return r;
    // Listening first: a suspend asked for right after the lock is taken
    // must not be missed.
    r = sd_bus_match_signal(bus_, &matchSlot_, kLogindService, kLogindPath, kLogindManager,
                            "PrepareForSleep", &LogindSleepDelay::onPrepareForSleep, this);
    if (r < 0) return r;
    return takeLock();
  }

  int takeLock() {
    const int fd = inhibit(bus_, "sleep", name_, why_, "delay");
    if (fd < 0) return fd;
    std::lock_guard lock(lock_->mutex);
    lock_->closeLocked();
    lock_->fd = fd;
    ++lock_->round;
    return 0;
  }

  std::chrono::microseconds readLimit() {
    BusError error;
    std::uint64_t usec = 0;
    if (sd_bus_get_property_trivial(bus_, kLogindService, kLogindPath, kLogindManager,
                                    "InhibitDelayMaxUSec", &error.error, 't', &usec) < 0) {
      return std::chrono::microseconds{0};
    }
    return std::chrono::microseconds{static_cast<std::int64_t>(usec)};
  }

  static int onPrepareForSleep(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* self = static_cast<LogindSleepDelay*>(userdata);
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0) return 0;
    self->signalled_ = sleeping ? Signalled::suspend : Signalled::resume;
    return 0;
  }

  // One message per round of processing, so the signals are answered in
  // their order; the handler and the new lock run between rounds, never
  // inside the bus library's callback.
  void run() {
    while (true) {
      int r;
      while ((r = sd_bus_process(bus_, nullptr)) > 0) {
        const Signalled signalled = std::exchange(signalled_, Signalled::nothing);
        if (signalled == Signalled::suspend) callHandler();
        // A lock left over from before the suspend would let a late `done`
        // release the next one too: each suspend gets a lock of its own.
        if (signalled == Signalled::resume) takeLock();
      }
      if (r < 0) {
        // The connection is gone, and with it logind's signals; the lock
        // stays until the delay is destroyed.
        waitForStop();
        return;
      }
      pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                       {stopFd_, POLLIN, 0}};
      std::uint64_t until = 0;
      int timeoutMs = -1;
      if (sd_bus_get_timeout(bus_, &until) >= 0 && until != UINT64_MAX) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUsec = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000;
        timeoutMs = until <= nowUsec ? 0 : static_cast<int>((until - nowUsec + 999) / 1000);
      }
      if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) {
        waitForStop();
        return;
      }
      if (fds[1].revents & POLLIN) return;
    }
  }

  void waitForStop() {
    pollfd stop{stopFd_, POLLIN, 0};
    while (::poll(&stop, 1, -1) < 0 && errno == EINTR) {
    }
  }

  void callHandler() {
    std::uint64_t round;
    {
      std::lock_guard lock(lock_->mutex);
      if (lock_->fd < 0) return;
      round = lock_->round;
    }
    std::weak_ptr<Lock> weak = lock_;
    auto done = [weak, round] {
      auto held = weak.lock();
      if (!held) return;
      std::lock_guard lock(held->mutex);
      if (held->round == round) held->closeLocked();
    };
    if (prepare_) {
      prepare_(std::move(done));
    } else {
      done();
    }
  }

  const std::string name_;
  const std::string why_;
  const PowerAssertions::SleepHandler prepare_;
  std::shared_ptr<Lock> lock_ = std::make_shared<Lock>();
  sd_bus* bus_ = nullptr;  // the thread's alone once it runs
  sd_bus_slot* matchSlot_ = nullptr;
  enum class Signalled { nothing, suspend, resume };
  Signalled signalled_ = Signalled::nothing;  // thread only
  int stopFd_ = -1;
  std::thread thread_;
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

LogindPowerAssertions::~LogindPowerAssertions() {
  std::lock_guard lock(mutex_);
  for (const auto& [id, held] : held_) {
    if (held.screenSaverCookie) uninhibitScreenSaver(*held.screenSaverCookie);
  }
}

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
    Kind kind, const std::string& name, const std::optional<std::string>& details) {
  std::lock_guard lock(mutex_);
  if (int r = ensureBus(); r < 0) return {r, kNoAssertion};
  const std::string& why = details ? *details : name;
  const int fd = inhibit(bus_.get(), "idle", name, why, "block");
  if (fd < 0) {
    // A dropped connection is reopened by the next call.
    if (sd_bus_is_open(bus_.get()) <= 0) bus_.reset();
    return {fd, kNoAssertion};
  }
  Held held{UniqueFd(fd), std::nullopt};
  if (kind == Kind::preventUserIdleDisplaySleep)
    held.screenSaverCookie = inhibitScreenSaver(name, why);
  AssertionId id = nextFreeId();
  held_.emplace(id, std::move(held));
  return {0, id};
}

std::optional<std::uint32_t> LogindPowerAssertions::inhibitScreenSaver(const std::string& name,
                                                                       const std::string& why) {
  if (!sessionBus_ || sd_bus_is_open(sessionBus_.get()) <= 0) {
    sessionBus_.reset();
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return std::nullopt;
    sessionBus_.reset(bus);
  }
  sd_bus_message* raw = nullptr;
  if (sd_bus_message_new_method_call(sessionBus_.get(), &raw, kScreenSaverService, kScreenSaverPath,
                                     kScreenSaverService, "Inhibit") < 0) {
    return std::nullopt;
  }
  MessagePtr call(raw);
  if (sd_bus_message_append(call.get(), "ss", name.c_str(), why.c_str()) < 0) return std::nullopt;
  // No screensaver on the bus answers at once with an error; a desktop
  // without one is no failure.
  BusError error;
  sd_bus_message* rawReply = nullptr;
  const int r =
      sd_bus_call(sessionBus_.get(), call.get(), static_cast<std::uint64_t>(kCallTimeout.count()),
                  &error.error, &rawReply);
  MessagePtr reply(rawReply);
  std::uint32_t cookie = 0;
  if (r < 0 || sd_bus_message_read(reply.get(), "u", &cookie) < 0) return std::nullopt;
  return cookie;
}

void LogindPowerAssertions::uninhibitScreenSaver(std::uint32_t cookie) {
  if (!sessionBus_) return;
  BusError error;
  sd_bus_message* reply = nullptr;
  sd_bus_call_method(sessionBus_.get(), kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                     "UnInhibit", &error.error, &reply, "u", cookie);
  sd_bus_message_unref(reply);
}

int LogindPowerAssertions::release(AssertionId id) {
  UniqueFd fd;
  {
    std::lock_guard lock(mutex_);
    auto it = held_.find(id);
    if (it == held_.end()) return -EINVAL;
    if (it->second.screenSaverCookie) uninhibitScreenSaver(*it->second.screenSaverCookie);
    fd = std::move(it->second.lock);
    held_.erase(it);
  }
  return 0;  // fd closes here, outside the lock
}

PowerAssertions::SleepDelayResult LogindPowerAssertions::delaySleep(const std::string& name,
                                                                    const std::string& why,
                                                                    SleepHandler prepare) {
  return LogindSleepDelay::start(name, why, std::move(prepare));
}

std::size_t LogindPowerAssertions::heldCount() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

}  // namespace quendix
