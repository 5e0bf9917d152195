#include <gtest/gtest.h>

#include "launcher/RememberedSelection.h"

namespace quendix::launcher {
namespace {

using Placement = OnScreenWindow::Placement;
namespace key = defaults_key;

TEST(RememberedSelection, CaptureModeFallsBackToTheLastTargetKindThenTheDisplay) {
  struct Case {
    std::optional<std::string> mode;
    std::optional<std::string> kind;
    CaptureMode expected;
  };
  const std::vector<Case> cases = {
      {"device", "area", CaptureMode::device},
      {"Device", "app", CaptureMode::window},
      {"Device", std::nullopt, CaptureMode::screen},
      {std::nullopt, "window", CaptureMode::window},
      {std::nullopt, "area", CaptureMode::area},
      {std::nullopt, "display", CaptureMode::screen},
      {std::nullopt, std::nullopt, CaptureMode::screen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode.value_or("-") + " / " + c.kind.value_or("-"));
    auto defaults = UserDefaults::inMemory();
    if (c.mode) defaults->set(key::kCaptureMode, *c.mode);
    if (c.kind) defaults->set(key::kLastTargetKind, *c.kind);
    EXPECT_EQ(rememberedCaptureMode(*defaults), c.expected);
  }
  auto defaults = UserDefaults::inMemory();
  rememberCaptureMode(*defaults, CaptureMode::area);
  EXPECT_EQ(defaults->stringForKey(key::kCaptureMode), "area");
}

TEST(RememberedSelection, AreaTexts) {
  struct Case {
    std::string text;
    std::optional<BottomLeftOriginRect> rect;
  };
  const std::vector<Case> cases = {
      {"10,20,300,200", BottomLeftOriginRect{10, 20, 300, 200}},
      {"10,20,0,300", std::nullopt},
      {"10,20,300", std::nullopt},
      {"10,20,,300,200", BottomLeftOriginRect{10, 20, 300, 200}},
      {"a,10,20,300,200", BottomLeftOriginRect{10, 20, 300, 200}},
      {"-5.5,7,33.5,1e3", BottomLeftOriginRect{-5.5, 7, 33.5, 1000}},
      {"0,0,inf,200", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto defaults = UserDefaults::inMemory();
    defaults->set(key::kAreaRect, c.text);
    defaults->set(key::kAreaDisplayUUID, "uuid-1");
    const auto area = rememberedArea(*defaults);
    ASSERT_EQ(area.has_value(), c.rect.has_value());
    if (area) {
      EXPECT_EQ(area->rect, *c.rect);
      EXPECT_EQ(area->displayUUID, "uuid-1");
    }
  }
  auto defaults = UserDefaults::inMemory();
  defaults->set(key::kAreaRect, "10,20,300,200");
  EXPECT_FALSE(rememberedArea(*defaults)) << "no display";

  rememberArea(*defaults, {BottomLeftOriginRect{0, 0, 640, 480}, "uuid-2"});
  EXPECT_EQ(defaults->stringForKey(key::kAreaRect), "0.0,0.0,640.0,480.0");
  rememberArea(*defaults, {BottomLeftOriginRect{120, -33.5, 640.25, 480}, "uuid-2"});
  EXPECT_EQ(defaults->stringForKey(key::kAreaRect), "120.0,-33.5,640.25,480.0");
  EXPECT_EQ(rememberedArea(*defaults)->rect, (BottomLeftOriginRect{120, -33.5, 640.25, 480}));
}

TEST(RememberedSelection, WindowRecords) {
  auto defaults = UserDefaults::inMemory();
  rememberWindow(*defaults, {"org.example.editor", "Editor", "Doc", Size{1440.7, 900.2}});
  EXPECT_EQ(defaults->stringForKey(key::kWindowSize), "1440x900");
  EXPECT_EQ(rememberedWindow(*defaults),
            (RememberedWindow{"org.example.editor", "Editor", "Doc", Size{1440, 900}}));

  for (const char* size : {"1440x900x2", "1440x", "x"}) {
    defaults->set(key::kWindowSize, std::string(size));
    EXPECT_FALSE(rememberedWindow(*defaults)->size) << size;
  }
  defaults->removeObject(key::kWindowSize);
  EXPECT_FALSE(rememberedWindow(*defaults)->size);

  defaults->removeObject(key::kAppName);
  defaults->set(key::kWindowTitle, std::string());
  const auto window = rememberedWindow(*defaults);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->appName, "org.example.editor");
  EXPECT_EQ(window->title, "");

  defaults->removeObject(key::kWindowTitle);
  EXPECT_FALSE(rememberedWindow(*defaults));
  defaults->set(key::kWindowTitle, std::string("Doc"));
  defaults->set(key::kAppBundleID, std::string());
  EXPECT_FALSE(rememberedWindow(*defaults));
}

OnScreenWindow win(std::uint32_t id, const char* bundle, const char* title, double w, double h,
                   Placement placement = Placement::visible) {
  OnScreenWindow window;
  window.id = id;
  window.bundleID = bundle;
  window.title = title;
  window.frame = Rect{0, 0, w, h};
  window.placement = placement;
  return window;
}

TEST(RememberedSelection, MatchesTheRememberedWindowThenItsApplication) {
  const char* ed = "org.example.editor";
  struct Case {
    const char* what;
    const char* title;
    std::optional<Size> size;
    std::vector<OnScreenWindow> windows;
    std::optional<std::pair<RememberedWindowMatch::Kind, std::uint32_t>> expected;
    std::string label;
  };
  using K = RememberedWindowMatch::Kind;
  const std::vector<Case> cases = {
      {"the second has the size",
       "Doc",
       Size{800, 600},
       {win(1, ed, "Doc", 640, 480), win(2, ed, "Doc", 800, 600)},
       std::pair{K::exact, 2u},
       ""},
      {"neither has the size",
       "Doc",
       Size{1, 1},
       {win(1, ed, "Doc", 640, 480), win(2, ed, "Doc", 800, 600)},
       std::pair{K::exact, 1u},
       ""},
      {"other application's window of the title",
       "Doc",
       std::nullopt,
       {win(1, "org.example.other", "Doc", 640, 480),
        win(2, ed, "Notes", 100, 100, Placement::minimised),
        win(3, ed, "Todo", 300, 300, Placement::otherDesktop)},
       std::pair{K::sameApp, 3u},
       "Doc"},
      {"only full screen elsewhere",
       "Doc",
       std::nullopt,
       {win(1, ed, "Doc", 1920, 1080, Placement::fullScreenElsewhere)},
       std::nullopt,
       ""},
      {"untitled: the name is the label",
       "",
       std::nullopt,
       {win(4, ed, "Other", 10, 10)},
       std::pair{K::sameApp, 4u},
       "Editor"},
      {"no window", "Doc", std::nullopt, {}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto defaults = UserDefaults::inMemory();
    rememberWindow(*defaults, {ed, "Editor", c.title, c.size});
    if (!c.size) defaults->removeObject(key::kWindowSize);
    const auto match = matchRememberedWindow(*defaults, c.windows);
    ASSERT_EQ(match.has_value(), c.expected.has_value());
    if (!match) continue;
    EXPECT_EQ(match->kind, c.expected->first);
    EXPECT_EQ(match->window.id, c.expected->second);
    EXPECT_EQ(match->missingLabel, c.label);
  }
  EXPECT_FALSE(matchRememberedWindow(*UserDefaults::inMemory(), {win(1, ed, "Doc", 1, 1)}));
}

}  // namespace
}  // namespace quendix::launcher
