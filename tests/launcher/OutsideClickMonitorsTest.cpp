#include <gtest/gtest.h>

#include "foundation/MainLoop.h"
#include "launcher/FakeLauncherPorts.h"
#include "launcher/OutsideClickMonitors.h"
#include "platform/input/fake/FakeInputSystem.h"

namespace quendix::launcher {
namespace {

InputEvent press(InputEvent::Type type, double x, double y) {
  InputEvent event;
  event.type = type;
  event.location = {x, y};
  return event;
}

TEST(OutsideClickMonitors, PressesOutsideOurWindowsCloseAnOpenLauncherOnly) {
  MainLoop loop;
  auto input = std::make_shared<FakeInputSystem>();
  OutsideClickMonitors monitors(input, [](Point p) { return p.x < 100; });
  test::FakeLauncherPanel panel;
  test::TableScreens screens;
  screens.list = {LauncherScreen{1, "u", "S", {0, 0, 800, 600}, {0, 0, 800, 600}, 1}};
  test::FakeLauncherServices services;
  test::RecordingStarterLog recorder;
  auto defaults = UserDefaults::inMemory();
  LauncherController::Environment env;
  env.defaults = defaults.get();
  env.screens = &screens;
  env.panel = &panel;
  env.services = &services;
  env.recorder = &recorder;
  env.monitors = &monitors;
  env.background = [](std::function<void()>) {};
  auto controller = LauncherController::make(env);

  controller->show(std::nullopt, false);
  ASSERT_TRUE(monitors.isInstalled());
  input->send(press(InputEvent::Type::leftMouseDown, 50, 50));
  input->send(press(InputEvent::Type::mouseMoved, 500, 50));
  loop.runPending();
  EXPECT_TRUE(controller->isShown()) << "a press on our own window, then a move";
  EXPECT_TRUE(monitors.forwardKeyDown(LauncherKey::other) == false);

  input->send(press(InputEvent::Type::rightMouseDown, 500, 50));
  loop.runPending();
  EXPECT_FALSE(controller->isShown());
  EXPECT_FALSE(monitors.isInstalled());

  // Posted before the hide, delivered after: nothing happens.
  controller->show(std::nullopt, false);
  input->send(press(InputEvent::Type::leftMouseDown, 500, 50));
  controller->hide(false);
  controller->show(std::nullopt, false);
  loop.runPending();
  EXPECT_TRUE(controller->isShown());

  monitors.forwardLocalClick(LauncherClickedWindow{false, 0, "Window", false});
  EXPECT_FALSE(controller->isShown());
}

}  // namespace
}  // namespace quendix::launcher
