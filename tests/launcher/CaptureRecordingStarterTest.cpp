#include <gtest/gtest.h>

#include "foundation/MainLoop.h"
#include "launcher/wiring/CaptureRecordingStarter.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"

namespace quendix::launcher {
namespace {

std::shared_ptr<CaptureApplication> app(pid_t pid, const char* name) {
  auto a = std::make_shared<CaptureApplication>();
  a->processID = pid;
  a->applicationName = name;
  return a;
}

TEST(CaptureRecordingStarter, FindsTheWindowAndProcessesInTheCaptureContent) {
  MainLoop loop;
  auto provider = std::make_shared<FakeScreenCaptureProvider>();
  auto editor = app(50, "Editor");
  auto us = app(1, "Us");
  auto window = std::make_shared<CaptureWindow>();
  window->windowID = 7;
  window->owningApplication = editor;
  provider->setContent({.displays = {}, .windows = {window}, .applications = {editor, us}});

  std::vector<RecordingManager::StartParameters> started;
  CaptureRecordingStarter starter(
      provider, [&](const RecordingManager::StartParameters& p) { started.push_back(p); },
      [](std::function<void()> block) { block(); });

  ScreenRecordingRequest request;
  request.displayID = 3;
  request.window = OnScreenWindow{7, 50, std::nullopt, "Editor", "Doc", Rect{1, 2, 30, 40}};
  request.applications = std::vector<pid_t>{50};
  request.excludingApplications = {1};
  request.recordingType = "application";
  request.recordingDetails = "Editor";
  request.windowFrameOverride = Rect{1, 2, 30, 40};
  starter.startRecording(request);
  EXPECT_TRUE(started.empty()) << "the manager is called on the main queue";
  loop.runPending();
  ASSERT_EQ(started.size(), 1u);
  const auto& p = started.front();
  EXPECT_EQ(p.displayId, 3u);
  EXPECT_EQ(p.window, window);
  ASSERT_TRUE(p.applications);
  EXPECT_EQ(p.applications->front(), editor);
  ASSERT_TRUE(p.excludingApplications);
  EXPECT_EQ(p.excludingApplications->front(), us);
  EXPECT_EQ(p.recordingTypeString, "application");
  EXPECT_EQ(p.windowFrameOverride, (Rect{1, 2, 30, 40}));

  // The window went and the content cannot be read: the manager still hears.
  provider->failContentRequests(MediaError(MediaError::kCaptureDomain, 1, "gone"));
  starter.startRecording(request);
  loop.runPending();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_FALSE(started.back().window);
  EXPECT_FALSE(started.back().applications);
  EXPECT_FALSE(started.back().excludingApplications);
}

}  // namespace
}  // namespace quendix::launcher
