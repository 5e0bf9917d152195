#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "design/HUDContrast.h"
#include "foundation/MainLoop.h"
#include "platform/appearance/linux/DesktopAppearance.h"

namespace quendix::design {
namespace {

// The GSettings backend in a process-private memory store: what the test
// writes reaches the backend's own settings objects as a desktop change would.
class DesktopDisplayOptionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("GSETTINGS_BACKEND", "memory", 1); }

  static void write(const char* schema, const char* key, bool value) {
    GSettings* s = g_settings_new(schema);
    g_settings_set_boolean(s, key, value ? TRUE : FALSE);
    g_settings_sync();
    g_object_unref(s);
  }
};

TEST_F(DesktopDisplayOptionsTest, HighContrastChangeIsPublishedOnce) {
  MainLoop loop;
  auto options = std::make_shared<GSettingsDisplayOptions>();
  ASSERT_FALSE(options->increaseContrast());
  ASSERT_FALSE(options->reduceMotion());
  std::atomic<int> notices{0};
  auto noticed = options->onChange([&] { ++notices; });
  HUDContrast contrast(options);
  int published = 0;
  auto sub = contrast.subscribe([&](bool) { ++published; });

  write("org.gnome.desktop.a11y.interface", "high-contrast", true);
  ASSERT_TRUE(loop.runUntil([&] { return published == 1; }));
  EXPECT_TRUE(contrast.isIncreased());

  write("org.gnome.desktop.interface", "enable-animations", false);
  ASSERT_TRUE(loop.runUntil([&] { return options->reduceMotion(); }));
  loop.runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_GE(notices.load(), 2);
  EXPECT_EQ(published, 1);
}

}  // namespace
}  // namespace quendix::design
