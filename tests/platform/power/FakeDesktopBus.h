#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quendix::test {

// A private dbus-daemon (session configuration) for one test; empty address
// when it could not be started.
class PrivateBus {
 public:
  PrivateBus() {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) return;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    daemon_ = ::fork();
    if (daemon_ == 0) {
      ::dup2(out[1], 1);
      ::execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char c;
    while (daemon_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    ::close(out[0]);
  }
  ~PrivateBus() {
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  pid_t daemon_ = -1;
  std::string address_;
};

// Stand-ins for systemd-logind's manager and, optionally, the desktop's
// screensaver, served from a thread of their own on `address`. They record
// what they are asked; logind's locks are pipes whose other end tells
// whether the caller still holds them.
class FakeDesktopServices {
 public:
  struct Inhibitor {
    std::string what, who, why, mode;
    int readEnd = -1;  // hangs up once every copy of the caller's end is closed
  };
  struct ScreenSaverCall {
    std::string member;  // "Inhibit" or "UnInhibit"
    std::string application, reason;
    std::uint32_t cookie = 0;
  };

  static constexpr std::uint64_t kDelayLimitUsec = 7'000'000;

  FakeDesktopServices(const std::string& address, bool withScreenSaver)
      : withScreenSaver_(withScreenSaver) {
    if (sd_bus_new(&bus_) < 0) return;
    sd_bus_set_address(bus_, address.c_str());
    sd_bus_set_bus_client(bus_, 1);
    if (sd_bus_start(bus_) < 0) return;
    sd_bus_add_object(bus_, nullptr, "/org/freedesktop/login1", &FakeDesktopServices::onLogind,
                      this);
    if (sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0) return;
    if (withScreenSaver_) {
      sd_bus_add_object(bus_, nullptr, "/org/freedesktop/ScreenSaver",
                        &FakeDesktopServices::onScreenSaver, this);
      if (sd_bus_request_name(bus_, "org.freedesktop.ScreenSaver", 0) < 0) return;
    }
    ready_ = true;
    thread_ = std::thread([this] { run(); });
  }
  ~FakeDesktopServices() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    sd_bus_flush_close_unref(bus_);
    for (const auto& inhibitor : inhibitors_) ::close(inhibitor.readEnd);
  }
  FakeDesktopServices(const FakeDesktopServices&) = delete;
  FakeDesktopServices& operator=(const FakeDesktopServices&) = delete;

  bool ready() const { return ready_; }

  // Emits PrepareForSleep(sleeping) from the service's connection.
  void prepareForSleep(bool sleeping) {
    post([this, sleeping] {
      sd_bus_emit_signal(bus_, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "PrepareForSleep", "b", static_cast<int>(sleeping));
    });
  }

  std::vector<Inhibitor> inhibitors() const {
    std::lock_guard lock(mutex_);
    return inhibitors_;
  }
  // Whether the caller still holds lock number `index` (in the order taken).
  bool isHeld(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= inhibitors_.size()) return false;
    pollfd end{inhibitors_[index].readEnd, POLLIN, 0};
    return ::poll(&end, 1, 0) == 0;
  }
  std::vector<ScreenSaverCall> screenSaverCalls() const {
    std::lock_guard lock(mutex_);
    return screenSaverCalls_;
  }

 private:
  void post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }

  void run() {
    while (!stop_) {
      while (sd_bus_process(bus_, nullptr) > 0) {
      }
      std::vector<std::function<void()>> work;
      {
        std::lock_guard lock(mutex_);
        work.swap(work_);
      }
      for (auto& item : work) item();
      sd_bus_flush(bus_);
      sd_bus_wait(bus_, 10'000);
    }
  }

  static int onLogind(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<FakeDesktopServices*>(userdata);
    if (sd_bus_message_is_method_call(m, "org.freedesktop.login1.Manager", "Inhibit")) {
      const char *what, *who, *why, *mode;
      if (sd_bus_message_read(m, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
      {
        std::lock_guard lock(self->mutex_);
        self->inhibitors_.push_back({what, who, why, mode, ends[0]});
      }
      // The reply carries a copy of the write end; ours goes at once.
      const int r = sd_bus_reply_method_return(m, "h", ends[1]);
      ::close(ends[1]);
      return r;
    }
    if (sd_bus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get")) {
      const char *interface, *property;
      if (sd_bus_message_read(m, "ss", &interface, &property) < 0) return -EINVAL;
      if (std::string(property) != "InhibitDelayMaxUSec") return 0;
      return sd_bus_reply_method_return(m, "v", "t", kDelayLimitUsec);
    }
    return 0;
  }

  static int onScreenSaver(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<FakeDesktopServices*>(userdata);
    if (sd_bus_message_is_method_call(m, "org.freedesktop.ScreenSaver", "Inhibit")) {
      const char *application, *reason;
      if (sd_bus_message_read(m, "ss", &application, &reason) < 0) return -EINVAL;
      std::uint32_t cookie;
      {
        std::lock_guard lock(self->mutex_);
        cookie = ++self->lastCookie_;
        self->screenSaverCalls_.push_back({"Inhibit", application, reason, cookie});
      }
      return sd_bus_reply_method_return(m, "u", cookie);
    }
    if (sd_bus_message_is_method_call(m, "org.freedesktop.ScreenSaver", "UnInhibit")) {
      std::uint32_t cookie = 0;
      if (sd_bus_message_read(m, "u", &cookie) < 0) return -EINVAL;
      {
        std::lock_guard lock(self->mutex_);
        self->screenSaverCalls_.push_back({"UnInhibit", "", "", cookie});
      }
      return sd_bus_reply_method_return(m, "");
    }
    return 0;
  }

  const bool withScreenSaver_;
  sd_bus* bus_ = nullptr;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> work_;
  std::vector<Inhibitor> inhibitors_;
  std::vector<ScreenSaverCall> screenSaverCalls_;
  std::uint32_t lastCookie_ = 40;
};

}  // namespace quendix::test
