#pragma once

#include <optional>
#include <string_view>

#include "platform/updates/Updater.h"

namespace quendix {

// An update framework in memory: records what the program asked of it;
// tests play the framework's part by calling the driver and the delegate.
class FakeUpdater final : public Updater {
 public:
  FakeUpdater(UpdateUserDriver& driver, UpdaterDelegate& delegate)
      : driver(driver), delegate(delegate) {}

  UpdateUserDriver& driver;
  UpdaterDelegate& delegate;
  // Set before start() to make it fail.
  std::optional<UpdateError> startFailure;
  bool started = false;
  bool automaticChecks = false;
  bool automaticDownloads = false;
  bool canCheck = true;
  int backgroundChecks = 0;
  int userChecks = 0;
  int terminations = 0;

  void start() override {
    if (startFailure) throw *startFailure;
    started = true;
  }
  void setAutomaticallyChecksForUpdates(bool on) override { automaticChecks = on; }
  void setAutomaticallyDownloadsUpdates(bool on) override { automaticDownloads = on; }
  void checkForUpdatesInBackground() override { ++backgroundChecks; }
  bool canCheckForUpdates() const override { return canCheck; }
  void checkForUpdates() override { ++userChecks; }
  void applicationWillTerminate() override { ++terminations; }
  std::string_view name() const override { return "the fake updater"; }
};

}  // namespace quendix
