#include <gtest/gtest.h>

#include <vector>

#include "foundation/MainLoop.h"
#include "platform/hotkeys/XTestClient.h"
#include "platform/hotkeys/linux/XcbHotKeyCenter.h"
#include "platform/screen_capture/PrivateXDisplay.h"

namespace quendix {
namespace {

using test::XTestClient;
namespace mod = hot_key_modifier;

constexpr std::uint16_t kR = 15, kT = 17, kY = 16;
constexpr std::uint32_t kNumLock = 0xff7f, kCapsLock = 0xffe5;

class XcbHotKeyCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.isRunning() && other.connected()) << "needs Xvfb and openbox";
    ASSERT_TRUE(center.isAvailable());
    center.setPressHandler([this](std::uint32_t id) { pressed.push_back(id); });
  }

  bool pressArrives(const std::string& keys, std::uint32_t id) {
    pressed.clear();
    if (!other.xdotool("key " + keys)) return false;
    return loop.runUntil([&] { return !pressed.empty(); }, std::chrono::seconds(3)) &&
           pressed == std::vector<std::uint32_t>{id};
  }

  void toggleLock(std::uint32_t keysym, bool on) {
    const std::uint16_t bit = keysym == kNumLock ? XCB_MOD_MASK_2 : XCB_MOD_MASK_LOCK;
    if (((other.modifierState() & bit) != 0) != on) {
      ASSERT_TRUE(other.xdotool(keysym == kNumLock ? "key Num_Lock" : "key Caps_Lock"));
    }
    ASSERT_TRUE(test::waitUntil([&] { return ((other.modifierState() & bit) != 0) == on; }));
  }

  MainLoop loop;
  test::PrivateXDisplay display;
  XTestClient other{display.name()};
  XcbHotKeyCenter center{display.name()};
  std::vector<std::uint32_t> pressed;
};

TEST_F(XcbHotKeyCenterTest, PressesArriveWhateverTheLockKeys) {
  ASSERT_EQ(center.registerHotKey(7, kR, mod::option | mod::shift), HotKeyStatus::ok);

  EXPECT_TRUE(pressArrives("alt+shift+r", 7)) << "locks off";
  toggleLock(kNumLock, true);
  EXPECT_TRUE(pressArrives("alt+shift+r", 7)) << "Num Lock on";
  toggleLock(kCapsLock, true);
  EXPECT_TRUE(pressArrives("alt+shift+r", 7)) << "Num Lock and Caps Lock on";
  toggleLock(kNumLock, false);
  EXPECT_TRUE(pressArrives("alt+shift+r", 7)) << "Caps Lock on";
  toggleLock(kCapsLock, false);
  pressed.clear();

  // Another modifier set is another combination: it reaches the focused window.
  ASSERT_TRUE(other.showFocusedWindow());
  ASSERT_TRUE(other.xdotool("key ctrl+alt+shift+r"));
  EXPECT_TRUE(other.windowReceivesPress('r'));

  center.unregisterHotKey(7);
  ASSERT_TRUE(other.xdotool("key alt+shift+r"));
  EXPECT_TRUE(other.windowReceivesPress('r'));
  loop.runPending();
  EXPECT_TRUE(pressed.empty());
}

TEST_F(XcbHotKeyCenterTest, AHeldKeyPressesOnce) {
  ASSERT_EQ(center.registerHotKey(7, kR, mod::option | mod::shift), HotKeyStatus::ok);
  ASSERT_EQ(center.registerHotKey(9, kY, mod::option | mod::shift), HotKeyStatus::ok);
  // Held past the server's repeat delay, the key repeats.
  ASSERT_TRUE(other.xdotool("keydown alt+shift+r sleep 1.2 keyup r keyup alt+shift"));
  // Presses come in order: once the next key is in, every repeat would be too.
  ASSERT_TRUE(other.xdotool("key alt+shift+y"));
  ASSERT_TRUE(loop.runUntil([&] { return !pressed.empty() && pressed.back() == 9; },
                            std::chrono::seconds(3)));
  EXPECT_EQ(pressed, (std::vector<std::uint32_t>{7, 9}));

  // Quick presses of their own all count.
  pressed.clear();
  ASSERT_TRUE(other.xdotool("key alt+shift+r alt+shift+r alt+shift+y"));
  ASSERT_TRUE(loop.runUntil([&] { return !pressed.empty() && pressed.back() == 9; },
                            std::chrono::seconds(3)));
  EXPECT_EQ(pressed, (std::vector<std::uint32_t>{7, 7, 9}));
}

TEST_F(XcbHotKeyCenterTest, ACombinationAnotherClientHoldsIsTaken) {
  ASSERT_TRUE(other.grabKey('t', XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT));

  EXPECT_EQ(center.tryHotKey(kT, mod::option | mod::shift), HotKeyStatus::taken);
  EXPECT_EQ(center.registerHotKey(1, kT, mod::option | mod::shift), HotKeyStatus::taken);
  // The refused registration released the lock variants it had been granted.
  other.ungrabKey('t', XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT);
  XTestClient third{display.name()};
  EXPECT_TRUE(third.grabKey('t', XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK));
  third.ungrabKey('t', XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK);

  EXPECT_EQ(center.tryHotKey(kT, mod::option | mod::shift), HotKeyStatus::ok);
  // A trial leaves the combination free for others.
  EXPECT_TRUE(other.grabKey('t', XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT));
  other.ungrabKey('t', XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT);
}

TEST_F(XcbHotKeyCenterTest, ATrialOfAHeldCombinationKeepsIt) {
  ASSERT_EQ(center.registerHotKey(3, kY, mod::control | mod::command), HotKeyStatus::ok);
  EXPECT_EQ(center.tryHotKey(kY, mod::control | mod::command), HotKeyStatus::ok);
  EXPECT_TRUE(pressArrives("ctrl+super+y", 3));
  EXPECT_EQ(center.registerHotKey(4, 0xFFFF, mod::control), HotKeyStatus::unknownKey);
}

TEST(XcbHotKeyCenterWithoutDisplay, IsUnavailable) {
  XcbHotKeyCenter center(":4097");
  EXPECT_FALSE(center.isAvailable());
  EXPECT_EQ(center.registerHotKey(7, kR, mod::option), HotKeyStatus::unavailable);
  EXPECT_EQ(center.tryHotKey(kR, mod::option), HotKeyStatus::unavailable);
}

}  // namespace
}  // namespace quendix
