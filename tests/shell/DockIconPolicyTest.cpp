#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "shell/DockIconPolicy.h"
#include "shell/MainMenu.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Policy = DockIconPolicy::ActivationPolicy;
using Window = DockIconPolicy::Window;

const Window kSettings{true, false, "", true, false};
const Window kTour{true, false, "", true, false};
const Window kPanel{true, false, "", false, true};

TEST(DockIconPolicyRuleTest, OrdinaryWindowsCountPanelsDoNot) {
  struct Case {
    const char* name;
    Window window;
    bool counts;
  };
  const Case cases[] = {
      {"titled window", kSettings, true},
      {"miniaturised titled window", {false, true, "", true, false}, true},
      {"hidden titled window", {false, false, "", true, false}, false},
      {"floating panel", kPanel, false},
      {"titled panel", {true, false, "", true, true}, false},
      {"untitled, marked", {true, false, DockIconPolicy::kCountsAsWindowIdentifier, false, true},
       true},
      {"marked but hidden", {false, false, DockIconPolicy::kCountsAsWindowIdentifier, false, false},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DockIconPolicy::countsForDockIcon(c.window), c.counts);
  }
}

class DockIconPolicyTest : public ::testing::Test {
 protected:
  DockIconPolicy::Host host() {
    return {[this] { return windows; }, [this](Policy p) { applied.push_back(p); }};
  }
  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }

  test::LogCapture log;
  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::vector<Window> windows;
  std::vector<Policy> applied;
  DockIconPolicy policy{*defaults, host()};
};

TEST_F(DockIconPolicyTest, ShowsAtOnceAndHidesAfterQuietTime) {
  policy.start();
  EXPECT_TRUE(applied.empty());  // already without the icon

  windows = {kPanel, kSettings};
  policy.scheduleCheck();
  EXPECT_EQ(applied, std::vector<Policy>{Policy::regular});

  // Settings closes and the tour opens within 0.3 s: the icon stays.
  windows = {kPanel};
  policy.scheduleCheck();
  advance(200ms);
  windows = {kPanel, kTour};
  policy.scheduleCheck();
  advance(400ms);
  EXPECT_EQ(applied, std::vector<Policy>{Policy::regular});

  // Closing the last window hides it 0.3 s after the last event.
  windows = {kPanel};
  policy.scheduleCheck();
  advance(299ms);
  EXPECT_EQ(policy.currentPolicy(), Policy::regular);
  advance(1ms);
  EXPECT_EQ(applied, (std::vector<Policy>{Policy::regular, Policy::accessory}));
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"Dock icon: shown", "Dock icon: hidden"}));
}

TEST_F(DockIconPolicyTest, ShowInDockKeepsTheIconThroughTheDefaultsChange) {
  policy.start();
  defaults->set(DockIconPolicy::kShowInDockKey, true);
  EXPECT_EQ(policy.currentPolicy(), Policy::regular);
  advance(1s);
  EXPECT_EQ(policy.currentPolicy(), Policy::regular);
  defaults->set(DockIconPolicy::kShowInDockKey, false);
  EXPECT_EQ(policy.currentPolicy(), Policy::regular);
  advance(300ms);
  EXPECT_EQ(policy.currentPolicy(), Policy::accessory);
}

TEST(MainMenuTest, ProgramKeysReachTheirItems) {
  using A = MainMenuAction;
  using M = MenuKeyEquivalent;
  const auto menu = mainMenuDescription();
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].title, "Quendix");
  EXPECT_EQ(menu[3].items.front().title, "Quendix Help");
  struct Case {
    std::string key;
    unsigned modifiers;
    std::optional<A> action;
  };
  const Case cases[] = {
      {"q", M::control, A::terminate},  {",", M::control, A::settings},
      {"?", M::control, A::help},       {"?", M::control | M::shift, A::help},
      {"q", M::control | M::shift, {}}, {"q", M::alt, {}},
      {"q", 0, {}},
      // Edit and Window keys are the editors' and the windows' own.
      {"c", M::control, {}},            {"w", M::control, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + std::to_string(c.modifiers));
    EXPECT_EQ(mainMenuProgramAction(c.key, c.modifiers), c.action);
  }
}

}  // namespace
}  // namespace quendix
