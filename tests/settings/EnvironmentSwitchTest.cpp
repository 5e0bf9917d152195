#include <gtest/gtest.h>

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "settings/EnvironmentSwitch.h"

namespace quendix::settings {
namespace {

class EnvironmentSwitchTest : public ::testing::Test {
 protected:
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  NotificationCenter center;
  int posts = 0;
  Subscription observer =
      center.observe(EnvironmentSwitch::kChangedNotification, [this](const auto&) { ++posts; });
};

TEST_F(EnvironmentSwitchTest, OptionsAndTitlesFollowTheCustomDomain) {
  EnvironmentSwitch env(*defaults, center, "127.0.0.1:8787");
  struct Case {
    std::optional<std::string> customDomain;
    std::vector<std::string> options;
    std::string customTitle;
  };
  const Case cases[] = {
      {std::nullopt, {"production", "local"}, "Custom ()"},
      {"", {"production", "local"}, "Custom ()"},
      {"dev.example.org", {"production", "local", "custom"}, "Custom (dev.example.org)"},
  };
  for (const auto& c : cases) {
    if (c.customDomain) {
      defaults->set(EnvironmentSwitch::kCustomDomainKey, *c.customDomain);
    } else {
      defaults->removeObject(EnvironmentSwitch::kCustomDomainKey);
    }
    EXPECT_EQ(env.options(), c.options);
    EXPECT_EQ(env.title("custom"), c.customTitle);
  }
  EXPECT_EQ(env.title("production"), "Production");
  EXPECT_EQ(env.title("local"), "Development (127.0.0.1:8787)");
  EXPECT_EQ(env.title("staging"), "Development (127.0.0.1:8787)");
}

TEST_F(EnvironmentSwitchTest, EveryPickStoresAndPostsAgainEvenTheSameValue) {
  {
    EnvironmentSwitch env(*defaults, center, "127.0.0.1:8787");
    EXPECT_EQ(env.environment(), "local");
    EXPECT_EQ(defaults->object(EnvironmentSwitch::kEnvironmentKey), std::nullopt);  // not written
  }
  defaults->set(EnvironmentSwitch::kEnvironmentKey, "production");
  EnvironmentSwitch env(*defaults, center, "127.0.0.1:8787");
  EXPECT_EQ(env.environment(), "production");
  int changes = 0;
  auto sub = defaults->changed.connect([&](const std::string&) { ++changes; });
  env.select("production");
  env.select("production");
  EXPECT_EQ(posts, 2);
  EXPECT_EQ(changes, 2);
  env.select("custom");
  EXPECT_EQ(env.environment(), "custom");
  EXPECT_EQ(defaults->stringForKey(EnvironmentSwitch::kEnvironmentKey), "custom");
  EXPECT_EQ(posts, 3);
}

}  // namespace
}  // namespace quendix::settings
