#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/MainMenu.h"

namespace quendix {
namespace {

TEST(MainMenuTest, OrdinaryWindowsTakeTheKeysPanelsDoNot) {
  struct Case {
    const char* name;
    ProgramWindow window;
    bool ordinary;
  };
  const Case cases[] = {
      {"titled window", {true, false, true, false}, true},
      {"miniaturised titled window", {false, true, true, false}, true},
      {"hidden titled window", {false, false, true, false}, false},
      {"floating panel", {true, false, false, true}, false},
      {"titled panel", {true, false, true, true}, false},
      {"untitled window", {true, false, false, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isOrdinaryWindow(c.window), c.ordinary);
  }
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
      {"q", M::control, A::terminate},
      {",", M::control, A::settings},
      {"?", M::control, A::help},
      {"?", M::control | M::shift, A::help},
      {"q", M::control | M::shift, {}},
      {"q", M::alt, {}},
      {"q", 0, {}},
      // Edit and Window keys are the editors' and the windows' own.
      {"c", M::control, {}},
      {"w", M::control, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + std::to_string(c.modifiers));
    EXPECT_EQ(mainMenuProgramAction(c.key, c.modifiers), c.action);
  }
}

}  // namespace
}  // namespace quendix
