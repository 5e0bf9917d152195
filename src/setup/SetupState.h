#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "account/SignInFlow.h"
#include "shell/SetupPermission.h"

namespace quendix::setup {

// One thing the setup window asks of the user; also the identity of the row
// the page scrolls to.
class SetupStep {
 public:
  enum class Kind { signIn, permission, agreement };

  static SetupStep signIn() { return SetupStep(Kind::signIn, SetupPermission::screenRecording); }
  static SetupStep permission(SetupPermission p) { return SetupStep(Kind::permission, p); }
  static SetupStep agreement() { return SetupStep(Kind::agreement, SetupPermission::screenRecording); }

  Kind kind() const { return kind_; }
  // Only for a permission step.
  std::optional<SetupPermission> permission() const {
    return kind_ == Kind::permission ? std::optional(permission_) : std::nullopt;
  }

  friend bool operator==(const SetupStep& a, const SetupStep& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::permission || a.permission_ == b.permission_);
  }
  friend bool operator<(const SetupStep& a, const SetupStep& b) {
    if (a.kind_ != b.kind_) return a.kind_ < b.kind_;
    return a.kind_ == Kind::permission && a.permission_ < b.permission_;
  }

 private:
  SetupStep(Kind kind, SetupPermission p) : kind_(kind), permission_(p) {}
  Kind kind_;
  SetupPermission permission_;
};

// Every permission but the microphone and the camera, in the given order.
std::vector<SetupPermission> requiredSetupPermissions(const std::vector<SetupPermission>& all);

// The snapshot the setup page shows; a new one is made whenever a service
// it follows publishes.
struct SetupState {
  using Permissions = std::map<SetupPermission, SetupPermissionStatus>;

  bool isLoading = false;
  bool isSignedIn = false;
  std::optional<std::string> email;
  std::optional<std::string> workspaceName;
  SignInFlow::Phase signInPhase = SignInFlow::Phase::idle;
  std::optional<SignInFlow::Notice> signInNotice;
  bool signInTakingLong = false;
  SignInFlow::HandOff signInHandOff = SignInFlow::HandOff::opened;
  bool isOnline = true;
  // A permission without an entry is not done and shows as checking.
  Permissions permissions;
  bool suggestsScreenRestart = false;
  bool hasAgreed = false;

  friend bool operator==(const SetupState&, const SetupState&) = default;

  // Sign-in, the three required permissions, the agreement: always five,
  // always in this order.
  static const std::vector<SetupStep>& requiredSteps();

  bool isDone(const SetupStep& step) const;
  std::vector<SetupStep> doneSteps(const std::vector<SetupStep>& steps) const;
  // The earliest undone required step, whatever order the others were done in.
  std::optional<SetupStep> nextStep() const;
  std::size_t doneCount() const;
  std::size_t totalCount() const { return requiredSteps().size(); }
  double progressFraction() const;
  bool isComplete() const { return doneCount() == totalCount(); }
  // The status a permission row shows.
  SetupPermissionStatus status(SetupPermission permission) const;
};

}  // namespace quendix::setup
