#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "shell/AppDelegate.h"
#include "shell/AppShell.h"
#include "shell/StatusBarMenuController.h"

// The records of actions the program fills name what it left unset.

namespace quendix {
namespace {

bool names(const std::vector<std::string>& missing, const std::string& field) {
  return std::ranges::find(missing, field) != missing.end();
}

TEST(ShellPorts, AnEmptyRecordNamesEveryRequiredPort) {
  struct Case {
    std::vector<std::string> missing;
    std::size_t required;
    std::vector<std::string> some;
  };
  const std::vector<Case> cases = {
      {StatusBarMenuController::Actions{}.missing(),
       25,
       {"toggleNotes", "closeCountdown", "confirmDeletePending", "installUpdateNow"}},
      {AppShell::Surfaces{}.missing(), 32, {"confirmDeletePending", "showLauncher", "programPath"}},
      // Every step but the optional wait for published permission results.
      {AppDelegate::Steps{}.missing(),
       27,
       {"hideNotes", "resetCountdown", "loadRecordingDevices", "notifications"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.missing.size(), c.required);
    for (const auto& field : c.some) EXPECT_TRUE(names(c.missing, field)) << field;
  }
  EXPECT_FALSE(names(AppDelegate::Steps{}.missing(), "whenPermissionsPublished"));
}

TEST(ShellPorts, OnlyTheUnsetPortIsNamed) {
  NotificationCenter center;
  auto none = [] {};
  StatusBarMenuController::Actions actions;
  actions.toggleNotes = none;
  auto missing = actions.missing();
  EXPECT_FALSE(names(missing, "toggleNotes"));
  EXPECT_EQ(missing.size(), 24u);

  AppDelegate::Steps steps;
  steps.notifications = &center;
  steps.hideNotes = none;
  missing = steps.missing();
  EXPECT_FALSE(names(missing, "notifications"));
  EXPECT_FALSE(names(missing, "hideNotes"));
  EXPECT_TRUE(names(missing, "resetCountdown"));
}

}  // namespace
}  // namespace quendix
