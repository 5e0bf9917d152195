#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/Signal.h"
#include "foundation/UserDefaults.h"
#include "shell/SetupPermissionsModel.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using P = SetupPermission;
using S = SetupPermissionStatus;
using Auth = SetupPermissionsModel::Authorization;
using Listen = SetupPermissionsModel::ListenEventAccess;

class SetupPermissionsModelTest : public ::testing::Test {
 protected:
  SetupPermissionsModel::Ports ports() {
    SetupPermissionsModel::Ports p;
    p.screenCapturePreflight = [this] {
      ++probes;
      return screen;
    };
    p.requestScreenCapture = [this] { calls.push_back("requestScreenCapture"); };
    p.accessibilityTrusted = [this] { return accessibility; };
    p.promptAccessibility = [this] { calls.push_back("promptAccessibility"); };
    p.canCreateEventTap = [this] { return eventTap; };
    p.listenEventAccess = [this] { return listen; };
    p.requestListenEventAccess = [this] { calls.push_back("requestListenEventAccess"); };
    p.microphoneAuthorization = [this] { return microphone; };
    p.cameraAuthorization = [this] { return camera; };
    p.requestMicrophone = [this](std::function<void(bool)> done) {
      calls.push_back("requestMicrophone");
      pendingAnswer = std::move(done);
    };
    p.requestCamera = [this](std::function<void(bool)> done) {
      calls.push_back("requestCamera");
      pendingAnswer = std::move(done);
    };
    p.openPrivacySettings = [this](const std::string& anchor) { calls.push_back(anchor); };
    p.recheckAllPermissions = [this] { ++rechecks; };
    p.observeActivation = [this](std::function<void()> handler) {
      return activated.connect(std::move(handler));
    };
    return p;
  }
  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }
  std::vector<std::string> spoken() const {
    std::vector<std::string> texts;
    for (const auto& e : announcer.entries()) texts.push_back(e.text);
    return texts;
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  Signal<> activated;

  bool screen = false;
  bool accessibility = true;
  bool eventTap = true;
  Listen listen = Listen::unknown;
  Auth microphone = Auth::authorized;
  Auth camera = Auth::notDetermined;
  int probes = 0;
  int rechecks = 0;
  std::vector<std::string> calls;
  std::function<void(bool)> pendingAnswer;

  SetupPermissionsModel model{ports(), *defaults, announcer};
};

TEST_F(SetupPermissionsModelTest, ViewersAreCountedAndOnlyTheLastStopEndsTheRefresh) {
  EXPECT_EQ(model.statuses.value().at(P::camera), S::checking);
  model.startObserving();
  model.startObserving();
  EXPECT_EQ(model.viewers(), 2);
  EXPECT_EQ(probes, 1);  // the first start refreshes at once
  EXPECT_EQ(activated.handlerCount(), 1u);
  advance(3s);
  EXPECT_EQ(probes, 4);

  model.stopObserving();
  EXPECT_TRUE(model.isObserving());
  advance(1s);
  EXPECT_EQ(probes, 5);

  model.stopObserving();
  EXPECT_FALSE(model.isObserving());
  EXPECT_EQ(activated.handlerCount(), 0u);
  advance(5s);
  EXPECT_EQ(probes, 5);

  model.stopObserving();
  EXPECT_EQ(model.viewers(), 0);
}

TEST_F(SetupPermissionsModelTest, OnlyChangesAfterTheFirstRefreshAreSpoken) {
  model.startObserving();
  EXPECT_TRUE(spoken().empty());  // checking → first answers: silent
  EXPECT_EQ(rechecks, 1);
  EXPECT_EQ(model.statuses.value(),
            (SetupPermissionsModel::Statuses{{P::screenRecording, S::notAllowed},
                                             {P::accessibility, S::allowed},
                                             {P::inputMonitoring, S::allowed},
                                             {P::microphone, S::allowed},
                                             {P::camera, S::notAllowed}}));

  advance(1s);
  EXPECT_EQ(rechecks, 1);  // nothing changed, nothing re-checked

  microphone = Auth::denied;
  camera = Auth::restricted;
  advance(1s);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Microphone turned off", "Camera turned off"}));
  EXPECT_EQ(rechecks, 2);
  for (const auto& e : announcer.entries())
    EXPECT_EQ(e.priority, design::Announcer::Priority::medium);
}

TEST_F(SetupPermissionsModelTest, InputMonitoringGrantedWithoutATapNeedsARestart) {
  eventTap = false;
  const std::pair<Listen, S> cases[] = {{Listen::granted, S::needsRestart},
                                        {Listen::denied, S::notAllowed},
                                        {Listen::unknown, S::notAllowed}};
  for (const auto& [access, status] : cases) {
    listen = access;
    model.refresh();
    EXPECT_EQ(model.statuses.value().at(P::inputMonitoring), status);
  }
  eventTap = true;
  model.refresh();
  EXPECT_EQ(model.statuses.value().at(P::inputMonitoring), S::allowed);
}

TEST_F(SetupPermissionsModelTest, RequestAsksTheFirstTimeAndOpensThePaneLater) {
  struct Case {
    const char* name;
    P permission;
    std::function<void()> setUp;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"screen, first", P::screenRecording, [] {}, {"requestScreenCapture"}},
      {"screen, again", P::screenRecording, [] {}, {"Privacy_ScreenCapture"}},
      {"accessibility, first", P::accessibility, [] {}, {"promptAccessibility"}},
      {"accessibility, again", P::accessibility, [] {}, {"Privacy_Accessibility"}},
      {"input, first, granted",
       P::inputMonitoring,
       [this] { listen = Listen::granted; },
       {"Privacy_ListenEvent"}},
      {"microphone, not determined",
       P::microphone,
       [this] { microphone = Auth::notDetermined; },
       {"requestMicrophone"}},
      {"microphone, asked before, still not determined",
       P::microphone,
       [] {},
       {"requestMicrophone"}},
      {"microphone, denied",
       P::microphone,
       [this] { microphone = Auth::denied; },
       {"Privacy_Microphone"}},
      {"camera, authorized, never asked",
       P::camera,
       [this] { camera = Auth::authorized; },
       {"Privacy_Camera"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    c.setUp();
    model.request(c.permission);
    EXPECT_EQ(calls, c.expected);
  }
  const auto stored = defaults->arrayForKey(SetupPermissionsModel::kRequestedKey);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 5u);  // every permission once, no duplicates

  // Screen already allowed the first time: straight to the pane.
  auto fresh = UserDefaults::inMemory();
  SetupPermissionsModel other{ports(), *fresh, announcer};
  screen = true;
  calls.clear();
  other.request(P::screenRecording);
  listen = Listen::unknown;
  other.request(P::inputMonitoring);
  EXPECT_EQ(calls, (std::vector<std::string>{"Privacy_ScreenCapture", "requestListenEventAccess"}));
}

TEST_F(SetupPermissionsModelTest, TheAnswerToAMicrophoneRequestRefreshesOnTheMainQueue) {
  model.refresh();
  microphone = Auth::notDetermined;
  model.refresh();
  model.request(P::microphone);
  ASSERT_TRUE(pendingAnswer);
  microphone = Auth::authorized;
  std::thread system([answer = pendingAnswer] { answer(true); });
  system.join();
  EXPECT_EQ(model.statuses.value().at(P::microphone), S::notAllowed);
  loop.runPending();
  EXPECT_EQ(model.statuses.value().at(P::microphone), S::allowed);
}

TEST_F(SetupPermissionsModelTest, ActivationSuggestsARestartOnlyAfterScreenWasRequested) {
  model.startObserving();
  activated.emit();
  EXPECT_FALSE(model.suggestsScreenRestart.value());

  model.request(P::screenRecording);
  activated.emit();
  EXPECT_TRUE(model.suggestsScreenRestart.value());

  screen = true;
  advance(1s);
  EXPECT_FALSE(model.suggestsScreenRestart.value());
  activated.emit();
  EXPECT_FALSE(model.suggestsScreenRestart.value());
}

TEST_F(SetupPermissionsModelTest, APreviewCountsViewersButNeverRefreshes) {
  SetupPermissionsModel::Statuses fixed;
  for (auto p : allSetupPermissions()) fixed[p] = S::allowed;
  fixed[P::camera] = S::turnedOff;
  SetupPermissionsModel preview{ports(), *defaults, announcer, fixed};
  EXPECT_TRUE(preview.isPreview());
  preview.startObserving();
  EXPECT_EQ(preview.viewers(), 1);
  EXPECT_FALSE(preview.isObserving());
  preview.refresh();
  advance(3s);
  EXPECT_EQ(preview.statuses.value(), fixed);
  EXPECT_EQ(probes, 0);
}

TEST(SetupPermissionTest, RawValuesRoundTripInCaseOrder) {
  std::vector<std::string> raws;
  for (auto p : allSetupPermissions()) {
    raws.emplace_back(rawValue(p));
    EXPECT_EQ(setupPermissionFromRawValue(rawValue(p)), p);
  }
  EXPECT_EQ(raws, (std::vector<std::string>{"screenRecording", "accessibility", "inputMonitoring",
                                            "microphone", "camera"}));
  EXPECT_EQ(setupPermissionFromRawValue("Camera"), std::nullopt);
}

}  // namespace
}  // namespace quendix
