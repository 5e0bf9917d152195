#include "setup/SetupState.h"

#include <algorithm>

namespace quendix::setup {

std::vector<SetupPermission> requiredSetupPermissions(const std::vector<SetupPermission>& all) {
  std::vector<SetupPermission> required;
  std::copy_if(all.begin(), all.end(), std::back_inserter(required), [](SetupPermission p) {
    return p != SetupPermission::microphone && p != SetupPermission::camera;
  });
  return required;
}

const std::vector<SetupStep>& SetupState::requiredSteps() {
  static const std::vector<SetupStep> steps = [] {
    std::vector<SetupStep> s{SetupStep::signIn()};
    const auto& all = allSetupPermissions();
    for (auto p : requiredSetupPermissions({all.begin(), all.end()})) {
      s.push_back(SetupStep::permission(p));
    }
    s.push_back(SetupStep::agreement());
    return s;
  }();
  return steps;
}

bool SetupState::isDone(const SetupStep& step) const {
  switch (step.kind()) {
    case SetupStep::Kind::signIn:
      return isSignedIn;
    case SetupStep::Kind::agreement:
      return hasAgreed;
    case SetupStep::Kind::permission: {
      const auto it = permissions.find(*step.permission());
      return it != permissions.end() && it->second == SetupPermissionStatus::allowed;
    }
  }
  return false;
}

std::vector<SetupStep> SetupState::doneSteps(const std::vector<SetupStep>& steps) const {
  std::vector<SetupStep> done;
  std::copy_if(steps.begin(), steps.end(), std::back_inserter(done),
               [this](const SetupStep& s) { return isDone(s); });
  return done;
}

std::optional<SetupStep> SetupState::nextStep() const {
  for (const auto& step : requiredSteps()) {
    if (!isDone(step)) return step;
  }
  return std::nullopt;
}

std::size_t SetupState::doneCount() const { return doneSteps(requiredSteps()).size(); }

double SetupState::progressFraction() const {
  return static_cast<double>(doneCount()) / static_cast<double>(totalCount());
}

SetupPermissionStatus SetupState::status(SetupPermission permission) const {
  const auto it = permissions.find(permission);
  return it == permissions.end() ? SetupPermissionStatus::checking : it->second;
}

}  // namespace quendix::setup
