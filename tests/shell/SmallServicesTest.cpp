#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/Files.h"
#include "foundation/UserDefaults.h"
#include "platform/login_item/fake/FakeLoginItem.h"
#include "platform/login_item/linux/XdgAutostartLoginItem.h"
#include "platform/sound/fake/FakeSoundClip.h"
#include "platform/updates/linux/UpdateInstall.h"
#include "shell/NotesStore.h"
#include "shell/StartAtLoginManager.h"
#include "shell/StartupSoundPlayer.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// An installed program's autostart entry, written by version 1.0, still
// starts the program after an update to 2.0 has removed 1.0's folder, and
// 2.0 reads it as on.
TEST(StartAtLoginManager, TheAutostartEntryOutlivesTheVersionThatWroteIt) {
  namespace fs = std::filesystem;
  test::ScratchFolder scratch;
  const fs::path root = scratch / "install";
  auto addVersion = [&](const std::string& version) {
    fs::create_directories(root / "versions" / version / "bin");
    std::ofstream(root / "versions" / version / "bin" / "quendix-recorder") << version;
  };
  addVersion("1.0");
  fs::create_directory_symlink("versions/1.0", root / "current");
  const fs::path autostart = scratch / "autostart";

  const fs::path first = root / "versions" / "1.0" / "bin" / "quendix-recorder";
  XdgAutostartLoginItem written(autostart, stableProgramPath(first));
  written.setEnabled(true);
  const std::string entry = files::readFile(written.file());
  EXPECT_NE(entry.find("Exec=" + XdgAutostartLoginItem::execValue(root / "current" / "bin" /
                                                                  "quendix-recorder")),
            std::string::npos)
      << entry;
  EXPECT_EQ(entry.find("versions"), std::string::npos) << entry;

  addVersion("2.0");
  const InstallLayout updated = installLayoutOf(first);
  switchToVersion(updated, "2.0");
  const fs::path second = root / "versions" / "2.0" / "bin" / "quendix-recorder";
  removeOldVersions(installLayoutOf(second));
  ASSERT_FALSE(fs::exists(first));

  EXPECT_EQ(files::readFile(root / "current" / "bin" / "quendix-recorder"), "2.0");
  EXPECT_TRUE(XdgAutostartLoginItem(autostart, stableProgramPath(second)).isEnabled());
  // Outside an install folder (a build tree) the program names itself.
  EXPECT_EQ(stableProgramPath(scratch / "quendix-recorder"), scratch / "quendix-recorder");
}

TEST(StartAtLoginManager, AnswersFromTheDesktopAndKeepsTheChoiceWhenTellingItFails) {
  test::LogCapture log;
  auto defaults = UserDefaults::inMemory();
  FakeLoginItem item;
  StartAtLoginManager manager(*defaults, item);

  manager.setEnabled(true);
  EXPECT_TRUE(manager.isEnabled());
  EXPECT_TRUE(log.contains("Successfully enabled start at login using the fake"));

  item.failure = "The autostart folder is read-only.";
  manager.setEnabled(false);
  EXPECT_TRUE(log.contains("Failed to disable start at login: The autostart folder is read-only."));
  EXPECT_FALSE(defaults->boolForKey("startAtLogin"));
  EXPECT_TRUE(manager.isEnabled()) << "the desktop still starts it";

  item.enabled = false;
  manager.setEnabled(true);
  EXPECT_TRUE(defaults->boolForKey("startAtLogin"));
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_TRUE(log.contains("Failed to enable start at login: The autostart folder is read-only."));
}

TEST(NotesStore, TheTextSurvivesARestart) {
  test::ScratchFolder scratch;
  {
    auto defaults = UserDefaults::persistent(scratch / "defaults.json");
    NotesStore store(*defaults);
    EXPECT_EQ(store.body(), "");
    std::string seen;
    auto subscription = store.subscribe([&](const std::string& text) { seen = text; });
    store.setBody("Intro\n– the demo");
    EXPECT_EQ(seen, "Intro\n– the demo");
  }
  auto defaults = UserDefaults::persistent(scratch / "defaults.json");
  EXPECT_EQ(NotesStore(*defaults).body(), "Intro\n– the demo");
}

class StartupSoundPlayerTest : public ::testing::Test {
 protected:
  StartupSoundPlayer player(std::optional<std::filesystem::path> file, double duration = 0.4,
                            bool throws = false) {
    return StartupSoundPlayer(*defaults, std::move(file),
                              [this, duration, throws](const std::filesystem::path&) {
                                if (throws) throw Error("Invalid data found when processing input");
                                auto c = std::make_unique<FakeSoundClip>(duration);
                                clip = c.get();
                                return std::unique_ptr<SoundClip>(std::move(c));
                              });
  }

  // Runs the cue on a task thread; answers whether it returned before the
  // clock moved.
  bool cueReturnsAtOnce(StartupSoundPlayer& p) {
    std::atomic<bool> done{false};
    std::thread task([&] {
      p.playStartCue();
      done = true;
    });
    const bool early = test::waitUntil([&] { return done.load(); }, 300ms);
    while (!done) clock.advance(100ms);
    task.join();
    return early;
  }

  VirtualClock clock;
  ScopedClock scoped{clock};
  test::LogCapture log;
  test::ScratchFolder scratch;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  FakeSoundClip* clip = nullptr;
};

TEST_F(StartupSoundPlayerTest, PlaysAtSevenTenthsAndWaitsForTheEndOnlyWhenTurnedOn) {
  const auto file = scratch / "beep.mp3";
  std::ofstream(file) << "mp3";
  auto p = player(file);
  p.preload();
  ASSERT_NE(clip, nullptr);
  EXPECT_FLOAT_EQ(clip->volume(), 0.7F);

  defaults->registerDefaults({{"recordingStartBeepEnabled", false}});
  EXPECT_TRUE(cueReturnsAtOnce(p));
  EXPECT_EQ(clip->plays(), 0);

  defaults->set("recordingStartBeepEnabled", true);
  std::atomic<bool> done{false};
  std::thread task([&] {
    p.playStartCue();
    done = true;
  });
  ASSERT_TRUE(test::waitUntil([&] { return clip->plays() == 1; }));
  // Returns only once the sound has finished.
  auto advanced = 0ms;
  while (!test::waitUntil([&] { return done.load(); }, 5ms)) {
    clock.advance(10ms);
    advanced += 10ms;
  }
  EXPECT_GE(advanced, 400ms);
  task.join();

  // A value that is not a Bool counts as on, as does none at all.
  defaults->set("recordingStartBeepEnabled", "yes");
  EXPECT_FALSE(cueReturnsAtOnce(p));
  EXPECT_EQ(clip->plays(), 2);
  EXPECT_EQ(p.playFromStart(), 0.4);
}

TEST_F(StartupSoundPlayerTest, AMissingOrBrokenSoundDisablesTheCueWithoutWaiting) {
  defaults->set("recordingStartBeepEnabled", true);
  auto missing = player(scratch / "absent.mp3");
  missing.preload();
  missing.preload();
  EXPECT_EQ(log.count("[STARTUP_SOUND] beep.mp3 not found in bundle; recording-start cue disabled"),
            1u);
  EXPECT_TRUE(cueReturnsAtOnce(missing));
  EXPECT_TRUE(cueReturnsAtOnce(missing));
  EXPECT_EQ(log.count("[STARTUP_SOUND] Player unavailable; skipping start cue"), 2u);
  EXPECT_EQ(missing.playFromStart(), std::nullopt);

  const auto file = scratch / "beep.mp3";
  std::ofstream(file) << "not a sound";
  auto broken = player(file, 0.4, true);
  broken.preload();
  EXPECT_TRUE(log.contains(
      "[STARTUP_SOUND] Failed to load beep.mp3: Invalid data found when processing input"));
  EXPECT_FALSE(broken.hasPlayer());

  // Turned off, nothing is said.
  log.clear();
  defaults->set("recordingStartBeepEnabled", false);
  EXPECT_TRUE(cueReturnsAtOnce(missing));
  EXPECT_FALSE(log.contains("STARTUP_SOUND"));
}

}  // namespace
}  // namespace quendix
