#include <gtest/gtest.h>

#include <memory>

#include "design/HUDContrast.h"
#include "design/panels/DSStandardWindow.h"
#include "design/panels/GeometryPrinters.h"
#include "design/panels/fake/FakeStandardWindowHost.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"

namespace quendix::design {
namespace {

using Window = DSStandardWindow;

// A 1920×1080 primary screen with a 32-point bar at its top, and a second
// screen to its right.
const ScreenInfo primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1048}};
const ScreenInfo secondary{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};

class StandardWindowTest : public ::testing::Test {
 protected:
  StandardWindowTest() {
    screens.all = {primary, secondary};
    screens.pointer = {100, 100};
  }
  std::shared_ptr<Window> make(const Window::Options& options) {
    host = std::make_shared<FakeStandardWindowHost>();
    return Window::make(options, host, {screens, *defaults, appearance, &contrast});
  }

  MainLoop loop;
  FixedScreens screens;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> displayOptions = std::make_shared<FakeDisplayOptions>();
  HUDContrast contrast{displayOptions};
  std::shared_ptr<FakeStandardWindowHost> host;
};

TEST_F(StandardWindowTest, ARememberedFrameIsReusedOnlyWith100By60OnAScreen) {
  struct Case {
    const char* name;
    BottomLeftOriginRect remembered;
    bool reused;
  };
  const Case cases[] = {
      {"well inside", {200, 300, 420, 288}, true},
      {"100 x 60 on the primary", {1820, 988, 420, 288}, true},
      {"99 wide on the primary", {-321, 300, 420, 288}, false},
      {"59 high on the primary", {200, 989, 420, 288}, false},
      {"on the second screen", {3100, 964, 420, 288}, true},
      {"on a screen no longer connected", {-3000, 300, 420, 288}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& r = c.remembered;
    defaults->set(Window::frameDefaultsKey("UpdateWindow"),
                  DefaultsValue::Array{r.x, r.y, r.width, r.height});
    make(Window::options(Window::Kind::updateStatus));
    if (c.reused) {
      EXPECT_EQ(host->frame(), r);
    } else {
      // Placed like a new window on the screen under the pointer.
      EXPECT_EQ(host->frame(), (BottomLeftOriginRect{750, 418, 420, 288}));
    }
  }
}

TEST_F(StandardWindowTest, TheFrameIsRememberedUnderTheAutosaveName) {
  auto first = make(Window::options(Window::Kind::signIn));
  host->userSetsFrame({40, 50, 420, 408});
  auto again = make(Window::options(Window::Kind::signIn));
  EXPECT_EQ(host->frame(), (BottomLeftOriginRect{40, 50, 420, 408}));

  // Something that is not a frame is ignored.
  defaults->set(Window::frameDefaultsKey("SignInWindow"), DefaultsValue::Array{1.0, "x"});
  make(Window::options(Window::Kind::signIn));
  EXPECT_EQ(host->frame().size(), (Size{420, 408}));
  EXPECT_NE(host->frame(), (BottomLeftOriginRect{40, 50, 420, 408}));
}

TEST_F(StandardWindowTest, PlacesALittleAboveTheMiddleWithinTheMargins) {
  const ScreenInfo tall{{0, 0, 1600, 1000}, {0, 0, 1600, 1000}};
  screens.all = {tall};
  struct Case {
    const char* name;
    Size frame;
    BottomLeftOriginRect expected;
  };
  const Case cases[] = {
      // 400 free: 220 below, 180 above.
      {"600 high", {800, 600}, {400, 220, 800, 600}},
      // 48 smaller than the visible frame; 48 × 0.55 = 26.4 below it.
      {"too large", {2000, 1200}, {24, 26, 1552, 952}},
      // 1000 − 601 = 399; 399 × 0.55 = 219.45.
      {"odd height", {801, 601}, {399.5, 219, 801, 601}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Window::sizeAndCenter(screens, c.frame), c.expected);
  }
  screens.all.clear();
  EXPECT_FALSE(Window::sizeAndCenter(screens, {800, 600}).has_value());
}

TEST_F(StandardWindowTest, OpensOnTheScreenUnderThePointer) {
  const ScreenInfo third{{-1000, 0, 1000, 800}, {-1000, 0, 1000, 800}};
  screens.all = {primary, secondary};
  struct Case {
    const char* name;
    Point pointer;
    std::optional<ScreenInfo> keyWindow;
    std::optional<ScreenInfo> expected;
  };
  const Case cases[] = {
      {"on the secondary", {2000, 500}, std::nullopt, secondary},
      {"on the primary's bottom edge", {10, 0}, secondary, primary},
      {"on the primary's top edge", {10, 1080}, std::nullopt, primary},
      {"outside every screen", {-500, 500}, third, third},
      {"outside, no key window", {-500, 500}, std::nullopt, primary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screens.pointer = c.pointer;
    screens.keyWindow = c.keyWindow;
    EXPECT_EQ(Window::screenForNewWindow(screens), c.expected);
  }
  screens.all.clear();
  screens.keyWindow.reset();
  EXPECT_FALSE(Window::screenForNewWindow(screens).has_value());
}

TEST_F(StandardWindowTest, ShowSizesAHiddenWindowAndLeavesAShownOneWhereItIs) {
  auto window = make(Window::options(Window::Kind::settings));
  window->show(true, {2000, 1200}, {900, 800});
  // The minimum never exceeds what fits: 1920 − 48 wide, 1048 − 48 − 28 high.
  EXPECT_EQ(host->minContentSize(), (Size{900, 800}));
  EXPECT_EQ(host->frame(), (BottomLeftOriginRect{24, 26, 1872, 1000}));
  EXPECT_EQ(host->calls, (std::vector<std::string>{"focus content", "front"}));

  window->show(true, {2000, 1200}, {3000, 3000});
  EXPECT_EQ(host->minContentSize(), (Size{900, 800})) << "a shown window keeps everything";
  host->close();
  window->show(false, {2000, 1200}, {3000, 3000});
  EXPECT_EQ(host->minContentSize(), (Size{1872, 972}));

  host->userSetsFrame({5, 5, 900, 828});
  host->visible = false;
  host->miniaturized = true;
  window->show(false, {1000, 900}, {900, 800});
  EXPECT_EQ(host->frame(), (BottomLeftOriginRect{5, 5, 900, 828}));
}

TEST_F(StandardWindowTest, CtrlWAndCtrlMNeedExactlyCtrl) {
  using M = Window::Modifier;
  struct Case {
    const char* name;
    unsigned modifiers;
    char32_t key;
    Window::KeyAction action;
  };
  const Case cases[] = {
      {"Ctrl+W", M::control, U'w', Window::KeyAction::close},
      {"Ctrl+M", M::control, U'M', Window::KeyAction::miniaturize},
      {"Ctrl+Shift+W", M::control | M::shift, U'W', Window::KeyAction::none},
      {"Ctrl+Alt+W", M::control | M::alt, U'w', Window::KeyAction::none},
      {"Ctrl+W with Caps Lock", M::control | M::capsLock, U'W', Window::KeyAction::none},
      {"Super+W", M::super, U'w', Window::KeyAction::none},
      {"W", 0, U'w', Window::KeyAction::none},
      {"Ctrl+Q", M::control, U'q', Window::KeyAction::none},
  };
  auto window = make(Window::options(Window::Kind::updateStatus));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Window::keyAction(c.modifiers, c.key), c.action);
  }
  host->calls.clear();
  EXPECT_TRUE(window->performKeyEquivalent(M::control, U'w'));
  EXPECT_FALSE(window->performKeyEquivalent(M::control | M::shift, U'w'));
  EXPECT_EQ(host->calls, std::vector<std::string>{"close"});
}

TEST_F(StandardWindowTest, HUDChromeFollowsTheSchemeAndContrast) {
  auto window = make(Window::options(Window::Kind::tour));
  ASSERT_NE(window->hudTheme(), nullptr);
  EXPECT_EQ(host->minContentSize(), (Size{720, 517}));
  EXPECT_EQ(host->background, HUDPalette::light().panel);
  EXPECT_EQ(host->colorScheme, std::nullopt);

  appearance->setColorScheme(ColorScheme::dark);
  loop.runPending();
  EXPECT_EQ(window->hudTheme()->palette(), HUDPalette::dark());
  EXPECT_EQ(host->background, HUDPalette::dark().panel);
  EXPECT_EQ(host->colorScheme, std::nullopt);

  // Dark with Increase Contrast turns the window light.
  displayOptions->setIncreaseContrast(true);
  loop.runPending();
  EXPECT_EQ(window->hudTheme()->palette(), HUDPalette::darkIncreasedContrast());
  EXPECT_EQ(host->background, HUDPalette::darkIncreasedContrast().panel);
  EXPECT_EQ(host->colorScheme, ColorScheme::light);

  // The plain dress has no HUD theme.
  auto plain = make(Window::options(Window::Kind::signIn));
  EXPECT_EQ(plain->hudTheme(), nullptr);
  EXPECT_EQ(host->background, std::nullopt);
}

}  // namespace
}  // namespace quendix::design
