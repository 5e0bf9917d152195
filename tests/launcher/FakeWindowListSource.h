#pragma once

#include <map>

#include "launcher/OnScreenWindows.h"

namespace quendix::test {

// Scripted window records and applications; counts the minimised-title
// questions.
class FakeWindowListSource final : public launcher::WindowListSource {
 public:
  launcher::WindowListSnapshot next;
  std::map<pid_t, launcher::RunningApplication> applications;
  std::map<pid_t, std::set<std::string>> minimised;
  std::map<pid_t, int> minimisedAsked;

  launcher::WindowListSnapshot snapshot() override { return next; }
  std::optional<launcher::RunningApplication> runningApplication(pid_t pid) override {
    const auto found = applications.find(pid);
    if (found == applications.end()) return std::nullopt;
    return found->second;
  }
  std::set<std::string> minimisedWindowTitles(pid_t pid) override {
    ++minimisedAsked[pid];
    return minimised[pid];
  }
  launcher::AppIcon applicationIcon(pid_t) override { return nullptr; }
};

}  // namespace quendix::test
