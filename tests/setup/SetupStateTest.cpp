#include <gtest/gtest.h>

#include "setup/SetupState.h"

namespace quendix::setup {
namespace {

using S = SetupPermissionStatus;
using P = SetupPermission;

SetupState::Permissions requiredAllowed() {
  return {{P::screenRecording, S::allowed}, {P::accessibility, S::allowed},
          {P::inputMonitoring, S::allowed}};
}

TEST(SetupState, RequiredStepsAreFixed) {
  const auto& steps = SetupState::requiredSteps();
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0], SetupStep::signIn());
  EXPECT_EQ(steps[1], SetupStep::permission(P::screenRecording));
  EXPECT_EQ(steps[2], SetupStep::permission(P::accessibility));
  EXPECT_EQ(steps[3], SetupStep::permission(P::inputMonitoring));
  EXPECT_EQ(steps[4], SetupStep::agreement());
  EXPECT_NE(SetupStep::permission(P::camera), SetupStep::permission(P::microphone));
}

TEST(SetupState, ProgressAndNextStepTable) {
  struct Case {
    const char* name;
    bool signedIn;
    SetupState::Permissions permissions;
    bool agreed;
    std::size_t done;
    std::optional<SetupStep> next;
  };
  auto withScreen = [](S status) {
    auto p = requiredAllowed();
    p[P::screenRecording] = status;
    return p;
  };
  auto optionalDenied = requiredAllowed();
  optionalDenied[P::microphone] = S::notAllowed;
  optionalDenied[P::camera] = S::turnedOff;
  auto optionalAllowedOnly = SetupState::Permissions{{P::microphone, S::allowed},
                                                     {P::camera, S::allowed}};
  const Case cases[] = {
      {"signed in, required allowed, not agreed", true, requiredAllowed(), false, 4,
       SetupStep::agreement()},
      {"screen recording needs a restart", true, withScreen(S::needsRestart), true, 4,
       SetupStep::permission(P::screenRecording)},
      {"screen recording still checking", true, withScreen(S::checking), true, 4,
       SetupStep::permission(P::screenRecording)},
      {"empty map", true, {}, true, 2, SetupStep::permission(P::screenRecording)},
      {"microphone and camera denied", true, optionalDenied, true, 5, std::nullopt},
      {"microphone and camera never count", true, optionalAllowedOnly, true, 2,
       SetupStep::permission(P::screenRecording)},
      {"agreed before sign-in", false, {}, true, 1, SetupStep::signIn()},
      {"permissions before sign-in", false, requiredAllowed(), false, 3, SetupStep::signIn()},
      {"everything done", true, requiredAllowed(), true, 5, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupState state;
    state.isSignedIn = c.signedIn;
    state.permissions = c.permissions;
    state.hasAgreed = c.agreed;
    EXPECT_EQ(state.doneCount(), c.done);
    EXPECT_EQ(state.totalCount(), 5u);
    EXPECT_DOUBLE_EQ(state.progressFraction(), static_cast<double>(c.done) / 5.0);
    EXPECT_EQ(state.nextStep(), c.next);
    EXPECT_EQ(state.isComplete(), !c.next.has_value());
  }
}

TEST(SetupState, DoneStepsKeepTheirOrderAndMissingStatusesShowChecking) {
  SetupState state;
  state.hasAgreed = true;
  state.permissions = {{P::inputMonitoring, S::allowed}, {P::accessibility, S::turnedOff}};
  const std::vector<SetupStep> expected{SetupStep::permission(P::inputMonitoring),
                                        SetupStep::agreement()};
  EXPECT_EQ(state.doneSteps(SetupState::requiredSteps()), expected);
  EXPECT_EQ(state.status(P::screenRecording), S::checking);
  EXPECT_EQ(state.status(P::accessibility), S::turnedOff);
}

TEST(SetupState, EqualityComparesThePermissionMapByContent) {
  SetupState a, b;
  a.permissions = {{P::camera, S::allowed}, {P::microphone, S::notAllowed}};
  b.permissions = {{P::microphone, S::notAllowed}, {P::camera, S::allowed}};
  EXPECT_EQ(a, b);
  b.permissions[P::camera] = S::turnedOff;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quendix::setup
