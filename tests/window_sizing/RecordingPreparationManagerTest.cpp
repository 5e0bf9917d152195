#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "window_sizing/FakeWindows.h"
#include "window_sizing/RecordingPreparationManager.h"
#include "window_sizing/VirtualTime.h"

namespace quendix {
namespace {

using test::fakeApplication;
using test::fakeWindow;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class RecordingPreparationManagerTest : public ::testing::Test {
 protected:
  CaptureWindow captureWindow(std::uint32_t number) {
    CaptureWindow w;
    w.windowID = number;
    return w;
  }

  // The error's kind, or nothing when the operation returned.
  std::optional<RecordingPreparationError::Kind> focus(const CaptureWindow* window) {
    std::optional<RecordingPreparationError::Kind> kind;
    test::withVirtualTime(clock, [&] {
      try {
        manager.focusAndMakeVisibleForWindow(window, false);
      } catch (const RecordingPreparationError& e) {
        kind = e.kind();
      }
    });
    return kind;
  }

  std::vector<std::string> raises() const {
    std::vector<std::string> out;
    for (const auto& c : server->calls()) {
      if (c.starts_with("raise")) out.push_back(c);
    }
    return out;
  }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  test::LogCapture log;
  std::shared_ptr<FakeWindowServer> server = std::make_shared<FakeWindowServer>();
  RecordingPreparationManager manager{server};
};

TEST_F(RecordingPreparationManagerTest, ScoresTitlePositionAndSize) {
  const Rect target{100, 100, 800, 600};
  struct Case {
    const char* name;
    Rect element;
    const char* elementTitle;
    int expected;
  };
  const Case cases[] = {
      {"everything matches", target, "Doc", 16},
      {"title only", {900, 900, 100, 100}, "Doc", 10},
      {"position and close size, other title", {300, 300, 870, 670}, "Other", 6},
      {"position and size within 150", {300, 300, 940, 740}, "Other", 5},
      {"size within 150 alone", {301, 100, 940, 600}, "Other", 2},
      {"nothing", {900, 900, 100, 100}, "Other", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindowServer local;
    RecordingPreparationManager m{std::shared_ptr<FakeWindowServer>(&local, [](auto*) {})};
    local.addWindow(fakeWindow(1, 5, c.element, c.elementTitle));
    EXPECT_EQ(m.matchScore(1, std::string("Doc"), target), c.expected);
  }
  FakeWindowServer local;
  RecordingPreparationManager m{std::shared_ptr<FakeWindowServer>(&local, [](auto*) {})};
  local.addWindow(fakeWindow(1, 5, target, std::string()));
  EXPECT_EQ(m.matchScore(1, std::string(), target), 6);  // an empty title never matches
}

TEST_F(RecordingPreparationManagerTest, MissingWindowsFailBeforeAnyApplicationIsTouched) {
  server->addApplication(fakeApplication(5));
  auto minimised = fakeWindow(9, 5, {0, 0, 100, 100}, "Hidden");
  minimised.onScreen = false;
  server->addWindow(minimised);
  auto orphan = fakeWindow(10, 6, {0, 0, 100, 100}, "Orphan");  // process 6 has gone
  server->addWindow(orphan);
  const auto window9 = captureWindow(9);
  const auto window10 = captureWindow(10);

  EXPECT_EQ(focus(nullptr), RecordingPreparationError::Kind::windowNotFound);
  EXPECT_EQ(focus(&window9), RecordingPreparationError::Kind::windowNotFound);
  EXPECT_TRUE(log.find("Window with ID 9 not found in window list during focus operation"));
  EXPECT_EQ(focus(&window10), RecordingPreparationError::Kind::applicationActivationFailed);
  server->setListReadable(false);
  EXPECT_EQ(focus(&window9), RecordingPreparationError::Kind::windowFocusFailed);
  for (const auto& call : server->calls()) EXPECT_FALSE(call.starts_with("activate")) << call;
  EXPECT_TRUE(raises().empty());

  using Kind = RecordingPreparationError::Kind;
  const std::pair<Kind, const char*> texts[] = {
      {Kind::windowNotFound, "The window was closed."},
      {Kind::windowFocusFailed, "The window manager didn’t bring the window forward."},
      {Kind::applicationActivationFailed, "The window manager didn’t bring the window forward."},
  };
  for (const auto& [kind, text] : texts)
    EXPECT_EQ(RecordingPreparationError(kind).errorDescription(), text);
}

TEST_F(RecordingPreparationManagerTest, ActivatesThroughTheMethodsInOrder) {
  struct Case {
    const char* name;
    bool active;
    std::map<ActivationOptions, bool> answers;
    std::vector<std::string> activations;
    const char* logged;
  };
  const Case cases[] = {
      {"already active", true, {}, {}, "Application is already active, skipping activation"},
      {"the first method works", false, {}, {"activate 5 0"},
       "Application activation successful with activateAllWindows"},
      {"the third method works", false,
       {{ActivationOptions::allWindows, false}, {ActivationOptions::ignoringOtherApps, false}},
       {"activate 5 0", "activate 5 1", "activate 5 2"},
       "Application activation successful with default activation"},
      {"every method refused: the raise still runs", false,
       {{ActivationOptions::allWindows, false},
        {ActivationOptions::ignoringOtherApps, false},
        {ActivationOptions::none, false}},
       {"activate 5 0", "activate 5 1", "activate 5 2"},
       "Window focusing succeeded despite application activation issues"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server = std::make_shared<FakeWindowServer>();
    manager = RecordingPreparationManager{server};
    auto app = fakeApplication(5, c.active);
    app.activationAnswers = c.answers;
    server->addApplication(app);
    server->addWindow(fakeWindow(1, 5, {10, 10, 500, 400}, "Doc"));
    const auto window = captureWindow(1);
    EXPECT_EQ(focus(&window), std::nullopt);
    std::vector<std::string> activations;
    for (const auto& call : server->calls()) {
      if (call.starts_with("activate")) activations.push_back(call);
    }
    EXPECT_EQ(activations, c.activations);
    EXPECT_TRUE(log.find(c.logged)) << c.logged;
    EXPECT_THAT(raises(), ElementsAre("raise 1"));
  }
}

TEST_F(RecordingPreparationManagerTest, RaisesTheBestMatchOnlyWhenItScoresEnough) {
  struct Case {
    const char* name;
    std::vector<FakeWindowServer::Window> windows;
    std::vector<std::string> raised;
  };
  auto untitledList = fakeWindow(1, 5, {100, 100, 800, 600});  // the list reports no title
  untitledList.elementTitle = "Inbox";
  auto moved = fakeWindow(1, 5, {100, 100, 800, 600}, "Doc");
  moved.elementTitle = "Doc (edited)";
  moved.elementFrame = Rect{400, 400, 700, 500};
  const Case cases[] = {
      {"equal twins: the first in element order",
       {fakeWindow(1, 5, {100, 100, 800, 600}, "Doc"), fakeWindow(2, 5, {100, 100, 800, 600}, "Doc")},
       {"raise 1"}},
      {"no title in the list: position and size score 6", {untitledList}, {"raise 1"}},
      {"moved and resized without a title match: not raised", {moved}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server = std::make_shared<FakeWindowServer>();
    manager = RecordingPreparationManager{server};
    server->addApplication(fakeApplication(5, true));
    for (const auto& w : c.windows) server->addWindow(w);
    const auto window = captureWindow(1);
    EXPECT_EQ(focus(&window), std::nullopt);
    EXPECT_EQ(raises(), c.raised);
  }
  EXPECT_TRUE(log.find("Successfully brought window to front using simple method (match score: 6)"));
  EXPECT_TRUE(log.find(
      "Could not specifically focus target window using simple method, but application was activated"));
}

TEST_F(RecordingPreparationManagerTest, WithoutWindowControlTheApplicationIsStillActivated) {
  auto app = fakeApplication(5);
  app.windowsReadable = false;
  server->addApplication(app);
  server->addWindow(fakeWindow(1, 5, {10, 10, 500, 400}, "Doc"));
  const auto window = captureWindow(1);
  EXPECT_EQ(focus(&window), std::nullopt);
  EXPECT_TRUE(server->application(5)->active);
  EXPECT_TRUE(log.find("Could not get window list for accessibility, but application was activated"));
}

TEST_F(RecordingPreparationManagerTest, ARaiseCountsWhenAnyOfItsStepsWorks) {
  auto w = fakeWindow(1, 5, {10, 10, 500, 400}, "Doc");
  w.mainResult = ElementResult::unsupported;
  w.focusedResult = ElementResult::failure;
  server->addWindow(w);
  EXPECT_TRUE(manager.raiseWindow(1));
  EXPECT_THAT(server->calls(), ElementsAre("setMain 1", "setFocused 1", "raise 1"));
  auto refused = fakeWindow(2, 5, {10, 10, 500, 400}, "Doc");
  refused.mainResult = refused.focusedResult = refused.raiseResult = ElementResult::failure;
  server->addWindow(refused);
  EXPECT_FALSE(manager.raiseWindow(2));
}

}  // namespace
}  // namespace quendix
