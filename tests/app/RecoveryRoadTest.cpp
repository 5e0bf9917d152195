// What a killed program leaves and the next launch makes of it, and the
// iPhone/iPad mode's stand-in device: the built program against the local
// service, driven on the test display, checked on the service's side and on
// disk.
#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RoadSupport.h"
#include "platform/power/FakeDesktopBus.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using road::countRequests;
using road::run;
using road::searchWindows;
using road::visibleWindow;
using road::visibleWindowNames;

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RecoveryRoad : public road::RoadTest {
 protected:
  void TearDown() override {
    for (auto module = modules.rbegin(); module != modules.rend(); ++module)
      run("pactl unload-module " + *module);
    road::RoadTest::TearDown();
  }
  // Loads a module into the test's sound server until the test ends.
  void soundModule(const std::string& arguments) {
    const auto module = run("pactl load-module " + arguments);
    ASSERT_FALSE(module.empty()) << "the sound server did not load " << arguments;
    modules.push_back(module);
  }
  std::vector<std::string> modules;

  fs::path tempRoot() const { return scratch / "cache" / "com.quendix.recorder" / "tmp"; }
  fs::path pendingRoot() const {
    return scratch / "data" / "com.quendix.recorder" / "PendingUploads";
  }

  // The recording folders in the temporary directory.
  std::vector<fs::path> recordingFolders() const {
    std::vector<fs::path> folders;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(tempRoot(), ignored))
      if (entry.path().filename().string().starts_with("Quendix-Recording-"))
        folders.push_back(entry.path());
    return folders;
  }
  std::vector<fs::path> pendingEntries() const {
    std::vector<fs::path> entries;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(pendingRoot(), ignored))
      if (!entry.path().filename().string().starts_with(".")) entries.push_back(entry.path());
    return entries;
  }
  // One recording kept for a later upload, its manifest written.
  bool oneEntryKept() const {
    const auto entries = pendingEntries();
    return entries.size() == 1 && fs::exists(entries.front() / "manifest.json");
  }
  // The newest non-empty video of a recording folder, as the recovery
  // picks it.
  static std::optional<fs::path> newestVideo(const fs::path& folder) {
    std::optional<fs::path> newest;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
      const auto name = entry.path().filename().string();
      if (!name.starts_with("video") || entry.path().extension() != ".mp4") continue;
      if (!entry.is_regular_file() || entry.file_size() == 0) continue;
      if (!newest || fs::last_write_time(entry.path()) > fs::last_write_time(*newest))
        newest = entry.path();
    }
    return newest;
  }
  // The service's stored files, by path, with their bytes.
  std::map<fs::path, std::string> storedObjects() const {
    std::map<fs::path, std::string> stored;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "service", ignored))
      if (entry.is_regular_file() &&
          entry.path().parent_path().string().find("/objects") != std::string::npos)
        stored[entry.path()] = readBytes(entry.path());
    return stored;
  }
  // The files the service stored, by content.
  std::set<std::string> storedFiles() const {
    std::set<std::string> stored;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "service", ignored))
      if (entry.is_regular_file() && entry.path().extension() == ".bin")
        stored.insert(readBytes(entry.path()));
    return stored;
  }

  bool launcherShown() const { return visibleWindow("Quendix launcher").has_value(); }
  void launcherKeys(const std::string& keys) const {
    if (auto launcher = visibleWindow("Quendix launcher"))
      run("xdotool windowactivate --sync " + *launcher + " key " + keys);
    std::this_thread::sleep_for(700ms);
  }

  // The program up with its launcher.
  void launch() {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 15s))
        << "shown: " << visibleWindowNames() << "\n"
        << summary();
  }

  // A display recording from the launcher, live.
  void recordDisplay() {
    const auto lives = countIn(log(), "→ recording");
    if (!launcherShown()) key("alt+shift+r");
    ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 5s)) << summary();
    launcherKeys("ctrl+1");
    launcherKeys("Return");
    ASSERT_TRUE(test::waitUntil([&] { return countIn(log(), "→ recording") > lives; }, 30s))
        << summary();
  }

  static std::size_t countIn(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  // SIGKILL, as a crash or the out-of-memory killer ends the program.
  void kill() {
    ::kill(program->pid(), SIGKILL);
    ASSERT_TRUE(program->waitForExit(10s));
  }

  // Clicks the blue primary button of a card panel; false when there is
  // none.
  bool clickPrimaryButton(const std::string& window) const {
    const auto frame = road::windowGeometry(window);
    const auto blue = road::widestBlueRun(frame.x, frame.y, frame.width, frame.height);
    if (!blue) return false;
    run("xdotool mousemove " + std::to_string(blue->centreX()) + " " + std::to_string(blue->y) +
        " click 1");
    return true;
  }

  static std::set<std::string> visiblePanels() {
    std::istringstream in(searchWindows("--onlyvisible --name '^Quendix panel$'"));
    std::set<std::string> ids;
    for (std::string id; std::getline(in, id);)
      if (!id.empty()) ids.insert(id);
    return ids;
  }

  // A recording killed while it records, kept at the next launch and waiting
  // for the user; its kept folder.
  void keepARecording(fs::path& kept) {
    ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 0}}));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(recordDisplay());
    std::this_thread::sleep_for(3s);
    ASSERT_NO_FATAL_FAILURE(kill());
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(test::waitUntil([&] { return oneEntryKept(); }, 20s)) << "nothing was kept\n"
                                                                      << summary();
    kept = pendingEntries().front();
    // The launcher would cover the cards in the same corner.
    launcherKeys("Escape");
    ASSERT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s));
  }

  // The status menu's submenu of the one kept recording, its `steps`-th item
  // chosen (0: Upload now).
  void chooseForKeptRecording(int steps) const {
    run("xdotool mousemove --window " + *statusItem + " 10 10 click 3");
    std::this_thread::sleep_for(1s);
    // New recording, then the kept recording under its header.
    key("Down Down Right");
    std::this_thread::sleep_for(500ms);
    for (int i = 0; i < steps; ++i) key("Down");
    key("Return");
  }

  // After a restart: the recovered card's Upload, until the recording is
  // completed on the service.
  // The launcher's device mode: the stand-in device is found, then Start
  // records it. `shot` names the screenshot kept when it does not start.
  void startDeviceRecording(const std::string& shot) {
    launcherKeys("ctrl+4");
    std::this_thread::sleep_for(3s);
    launcherKeys("Return");
    if (!test::waitUntil([&] { return logHas("[DEVICE_CAPTURE] Recording"); }, 30s)) {
      screenshot(shot);
      FAIL() << "the device recording did not start; shown: " << visibleWindowNames() << "\n"
             << summary();
    }
  }

  // Closes the launcher, which would cover the cards in the same corner,
  // and clicks the first card's primary button.
  void clickACardsPrimaryButton(const std::string& failure) {
    launcherKeys("Escape");
    EXPECT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s));
    bool clicked = false;
    ASSERT_TRUE(test::waitUntil(
        [&] {
          for (const auto& panel : visiblePanels())
            if (clickPrimaryButton(panel)) clicked = true;
          return clicked;
        },
        20s))
        << failure << "; shown: " << visibleWindowNames() << "\n"
        << summary();
  }

  void uploadRecovered(std::size_t completionsBefore) {
    ASSERT_TRUE(test::waitUntil([&] { return oneEntryKept(); }, 20s)) << "nothing was recovered\n"
                                                                      << summary();
    ASSERT_NO_FATAL_FAILURE(clickACardsPrimaryButton("no recovered card with an Upload button"));
    if (!test::waitUntil(
            [&] {
              return countRequests("POST", ".*/recording/v2/[^/]+/complete") > completionsBefore;
            },
            60s)) {
      screenshot("recovered-upload");
      FAIL() << "the recovered recording was not completed\n" << summary();
    }
  }
};

TEST_F(RecoveryRoad, RecordingsKilledWhileRecordingPausedAndJustAfterStopReachTheService) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 0}}));
  ASSERT_NO_FATAL_FAILURE(launch());

  enum class Kill { whileRecording, whilePaused, justAfterStop };
  for (const Kill when : {Kill::whileRecording, Kill::whilePaused, Kill::justAfterStop}) {
    SCOPED_TRACE(static_cast<int>(when));
    ASSERT_NO_FATAL_FAILURE(recordDisplay());
    std::this_thread::sleep_for(4s);
    if (when == Kill::whilePaused) {
      const auto pauses = countIn(log(), "recording → paused");
      key("alt+shift+p");
      ASSERT_TRUE(
          test::waitUntil([&] { return countIn(log(), "recording → paused") > pauses; }, 5s))
          << summary();
      std::this_thread::sleep_for(1s);
    }
    if (when == Kill::justAfterStop) {
      // Killed as the recording turns to finishing, before its completion.
      const auto finishing = countIn(log(), "→ finishing");
      key("alt+shift+s");
      ASSERT_TRUE(test::waitUntil([&] { return countIn(log(), "→ finishing") > finishing; }, 5s))
          << summary();
    }
    ASSERT_NO_FATAL_FAILURE(kill());

    const auto folders = recordingFolders();
    ASSERT_EQ(folders.size(), 1u) << "the kill left no recording folder";
    const auto video = newestVideo(folders.front());
    ASSERT_TRUE(video) << "the kill left no video";
    const std::string left = readBytes(*video);
    ASSERT_GT(left.size(), 0u);
    // A playable file, as the writer leaves it at every fragment.
    EXPECT_FALSE(
        run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + video->string() + "'")
            .empty());

    const auto completions = countRequests("POST", ".*/recording/v2/[^/]+/complete");
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(uploadRecovered(completions));

    EXPECT_TRUE(storedFiles().contains(left))
        << "the service holds no copy of the video the kill left (" << left.size() << " bytes)";
    EXPECT_TRUE(test::waitUntil(
        [&] { return recordingFolders().empty() && pendingEntries().empty(); }, 20s))
        << recordingFolders().size() << " temporary folders and " << pendingEntries().size()
        << " pending entries left\n"
        << summary();
  }
}

// The run command's round: the program quits while a recording uploads, the
// service stops with it, and both start again over the same folders. The
// program is still signed in, the kept upload finishes on the service, and
// what the first run stored stays as it was.
TEST_F(RecoveryRoad, AnUploadCutShortByAQuitFinishesWhenBothRunAgain) {
  const std::string completion = ".*/recording/v2/[^/]+/complete";
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 0}}));
  ASSERT_NO_FATAL_FAILURE(launch());

  ASSERT_NO_FATAL_FAILURE(recordDisplay());
  std::this_thread::sleep_for(3s);
  key("alt+shift+s");
  ASSERT_TRUE(test::waitUntil([&] { return countRequests("POST", completion) == 1; }, 60s))
      << summary();
  const auto firstRun = storedObjects();
  ASSERT_FALSE(firstRun.empty());

  // The service holds the second recording's completion: it is still
  // uploading when the user quits.
  run(std::string("curl -s -X POST -H 'Content-Type: application/json' -d "
                  "'[{\"method\":\"POST\",\"path\":\"") +
      completion + "\",\"action\":\"none\",\"delay_ms\":60000,\"times\":1}]' " +
      road::kServiceBase + "/__control/faults");
  ASSERT_NO_FATAL_FAILURE(recordDisplay());
  std::this_thread::sleep_for(3s);
  key("alt+shift+s");
  ASSERT_TRUE(test::waitUntil([&] { return countRequests("POST", completion) == 2; }, 60s))
      << summary();
  const std::string held = road::controlRequests(completion).back().value("path", "");
  const std::string id = fs::path(held).parent_path().filename().string();
  ASSERT_FALSE(id.empty()) << held;

  ::kill(program->pid(), SIGTERM);
  std::optional<std::string> question;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (question = visibleWindow("Your recording is still uploading.")).has_value(); },
      10s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  // "Keep uploading" is the default; the second button quits.
  run("xdotool windowactivate --sync " + *question + " key Tab space");
  ASSERT_TRUE(program->waitForExit(20s)) << summary();
  ASSERT_EQ(pendingEntries().size(), 1u) << "no copy was kept for the next run";
  service->stop();

  ASSERT_NO_FATAL_FAILURE(startService());
  ASSERT_NO_FATAL_FAILURE(launch());
  const std::string editor = std::string(road::kServiceBase) + "/editor/" + id;
  if (!test::waitUntil(
          [&] { return run("curl -s -o /dev/null -w '%{http_code}' " + editor) == "200"; }, 90s)) {
    screenshot("kept-upload");
    FAIL() << "the kept upload of " << id << " was not completed\n" << summary();
  }
  EXPECT_TRUE(test::waitUntil([&] { return pendingEntries().empty(); }, 20s));
  const auto now = storedObjects();
  for (const auto& [path, bytes] : firstRun) {
    const auto kept = now.find(path);
    ASSERT_NE(kept, now.end()) << path << " is gone";
    EXPECT_TRUE(kept->second == bytes) << path << " was overwritten";
  }
  EXPECT_GT(now.size(), firstRun.size()) << "the second recording stored nothing new";
}

// The kept uploads on a file system of their own with no room for the
// recording (the temporary files on another, so no copy can be a link): the
// next launch offers the recording from its temporary folder, and its
// upload reaches the service.
TEST_F(RecoveryRoad, ARecordingTheFullDataDiskCannotKeepIsUploadedAtTheNextLaunch) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 0}}));
  fs::create_directories(pendingRoot());
  if (::mount("tmpfs", pendingRoot().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              "size=64k,mode=0700") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{pendingRoot()};
  // Full to the last byte: a hidden file, which no listing of kept uploads
  // takes for one.
  {
    std::ofstream filler(pendingRoot() / ".filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }

  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_NO_FATAL_FAILURE(recordDisplay());
  std::this_thread::sleep_for(4s);
  ASSERT_NO_FATAL_FAILURE(kill());
  const auto folders = recordingFolders();
  ASSERT_EQ(folders.size(), 1u) << "the kill left no recording folder";
  const auto video = newestVideo(folders.front());
  ASSERT_TRUE(video) << "the kill left no video";
  const std::string left = readBytes(*video);
  ASSERT_GT(left.size(), 0u);

  const auto completions = countRequests("POST", ".*/recording/v2/[^/]+/complete");
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_NO_FATAL_FAILURE(clickACardsPrimaryButton("no card offers the recording"));
  ASSERT_TRUE(test::waitUntil(
      [&] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") > completions; }, 60s))
      << "the recording was not completed\n"
      << summary();
  EXPECT_TRUE(storedFiles().contains(left))
      << "the service holds no copy of the video the kill left (" << left.size() << " bytes)";
  EXPECT_TRUE(test::waitUntil([&] { return recordingFolders().empty(); }, 20s))
      << "the uploaded recording's folder is left for the next launch to offer again";
}

TEST_F(RecoveryRoad, ARecordingKilledDuringTheCountdownIsCancelledOnTheServiceAtTheNextLaunch) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 10}}));
  ASSERT_NO_FATAL_FAILURE(launch());
  launcherKeys("ctrl+1");
  launcherKeys("Return");
  ASSERT_TRUE(
      test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") == 1; }, 20s))
      << summary();
  // The service answered: the marker of the opened recording is on disk.
  std::optional<fs::path> folder;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        const auto folders = recordingFolders();
        if (folders.size() == 1 && fs::exists(folders.front() / "session.json"))
          folder = folders.front();
        return folder.has_value();
      },
      5s))
      << summary();
  const std::string id =
      folder->filename().string().substr(std::string("Quendix-Recording-").size());
  EXPECT_FALSE(logHas("→ recording")) << "the countdown was over before the kill";
  ASSERT_NO_FATAL_FAILURE(kill());
  EXPECT_EQ(countRequests("DELETE", ".*/recording/v2/" + id + "/cancel"), 0u);

  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(test::waitUntil(
      [&] { return countRequests("DELETE", ".*/recording/v2/" + id + "/cancel") == 1; }, 20s))
      << "the opened recording was not cancelled\n"
      << summary();
  EXPECT_TRUE(test::waitUntil([&] { return recordingFolders().empty(); }, 10s));
  EXPECT_TRUE(pendingEntries().empty());
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/[^/]+/complete"), 0u);
}

TEST_F(RecoveryRoad, RecordingsKilledJustAfterTheServiceOpensThemAreCancelledAtTheNextLaunch) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 10}}));
  // The answer comes a second late: the test is watching the log when the
  // program reads it.
  run(std::string("curl -s -X POST -H 'Content-Type: application/json' -d "
                  "'[{\"method\":\"POST\",\"path\":\".*/recording/v2/start\",\"action\":\"none\","
                  "\"delay_ms\":1000,\"times\":-1}]' ") +
      road::kServiceBase + "/__control/faults");
  const auto answers = [&] {
    std::size_t count = 0;
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);)
      if (line.find("Response received for: POST") != std::string::npos &&
          line.find("/recording/v2/start") != std::string::npos)
        ++count;
    return count;
  };
  const std::vector<int> killsAfterMs = {0, 5, 15, 30, 45, 60, 75, 100, 150, 200};
  for (const int afterMs : killsAfterMs) {
    SCOPED_TRACE("killed " + std::to_string(afterMs) + " ms after the answer");
    ASSERT_NO_FATAL_FAILURE(launch());
    const auto before = answers();
    launcherKeys("ctrl+1");
    if (auto launcher = visibleWindow("Quendix launcher"))
      run("xdotool windowactivate --sync " + *launcher + " key Return");
    // Watched closely, so that the shortest kills land right after it.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (answers() == before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    ASSERT_GT(answers(), before) << "the start was not answered\n" << summary();
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    ASSERT_NO_FATAL_FAILURE(kill());
  }
  ASSERT_NO_FATAL_FAILURE(launch());

  // Every recording the service opened is cancelled there.
  const auto openOnes = [&] {
    std::vector<std::string> open;
    const auto kept =
        nlohmann::json::parse(readBytes(scratch / "service" / "recordings.json"), nullptr, false);
    if (kept.is_discarded() || !kept.contains("recordings")) return std::vector<std::string>{"?"};
    for (const auto& [id, recording] : kept["recordings"].items())
      if (!recording.value("cancelled", false)) open.push_back(id);
    return open;
  };
  ASSERT_TRUE(test::waitUntil([&] { return openOnes().empty(); }, 20s))
      << "still open on the service: " << testing::PrintToString(openOnes()) << "\n"
      << summary();
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/start"), killsAfterMs.size());
  EXPECT_TRUE(test::waitUntil([&] { return recordingFolders().empty(); }, 10s));
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/[^/]+/complete"), 0u);
}

TEST_F(RecoveryRoad, ADeviceRecordingFromTheReplayStandInHasTheBarAndTheChosenMicrophone) {
  // A short clip standing in for the phone's screen.
  const auto clip = scratch / "phone.mp4";
  run("ffmpeg -v error -y -f lavfi -i testsrc=size=390x844:rate=30:duration=20 -pix_fmt yuv420p '" +
      clip.string() + "'");
  ASSERT_TRUE(fs::exists(clip));
  env.push_back("QUENDIX_DEVICE_REPLAY_VIDEO=" + clip.string());
  // The chosen microphone hears a tone; the default one hears nothing.
  ASSERT_NO_FATAL_FAILURE(soundModule("module-null-sink sink_name=road-phone-mic"));
  ASSERT_NO_FATAL_FAILURE(
      soundModule("module-remap-source master=road-phone-mic.monitor source_name=road-mic"));
  ASSERT_NO_FATAL_FAILURE(soundModule("module-sine sink=road-phone-mic frequency=440"));
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 0},
                                                {"SelectedMicrophoneSource", "road-mic"},
                                                {"recordingStartBeepEnabled", false}}));
  ASSERT_NO_FATAL_FAILURE(launch());

  ASSERT_NO_FATAL_FAILURE(startDeviceRecording("device-start"));
  // The recording bar comes up, and its Stop completes the recording.
  std::optional<std::string> bar;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (bar = visibleWindow("Quendix recording bar")).has_value(); }, 10s))
      << "no recording bar; shown: " << visibleWindowNames() << "\n"
      << summary();
  std::this_thread::sleep_for(4s);
  const auto geometry = road::windowGeometry(*bar);
  const auto stop = road::stopButtonLeft(geometry);
  if (!stop) screenshot("device-bar");
  ASSERT_TRUE(stop) << "no Stop button on the bar";
  run("xdotool mousemove " + std::to_string(*stop + 12) + " " +
      std::to_string(geometry.y + geometry.height / 2) + " click 1");
  if (!test::waitUntil([] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; },
                       60s)) {
    screenshot("device-completion");
    FAIL() << "no completion reached the service\n" << summary();
  }
  // Completed as a device recording, its video the phone's picture,
  // upright.
  const auto completion = road::controlRequests(".*/recording/v2/[^/]+/complete");
  ASSERT_EQ(completion.size(), 1u);
  EXPECT_NE(completion[0].value("body", "").find("device_usb"), std::string::npos)
      << completion[0].value("body", "");
  bool portrait = false;
  for (const auto& video : storedVideos())
    if (video.height > video.width && video.seconds > 2.0) portrait = true;
  EXPECT_TRUE(portrait) << "no stored portrait video of the device";
  // The microphone track holds the tone.
  ASSERT_TRUE(
      test::waitUntil([] { return road::storedObject("microphone-audio.m4a").has_value(); }, 20s))
      << "no microphone track stored\n"
      << summary();
  const auto loudness = road::storedAudioLoudness("microphone-audio.m4a");
  ASSERT_TRUE(loudness) << "the microphone track has no audio";
  EXPECT_GT(*loudness, -40.0) << "the microphone track is silent";
}

TEST_F(RecoveryRoad, ADeviceRecordingTheComputerSleepsDuringIsFinishedAndReachesTheService) {
  // logind's stand-in on a system bus of the test's own.
  test::PrivateBus systemBus;
  ASSERT_FALSE(systemBus.address().empty()) << "no private bus";
  test::FakeDesktopServices logind(systemBus.address(), /*withScreenSaver=*/false);
  ASSERT_TRUE(logind.ready());
  env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + systemBus.address());
  const auto clip = scratch / "phone.mp4";
  run("ffmpeg -v error -y -f lavfi -i testsrc=size=390x844:rate=30:duration=30 -pix_fmt yuv420p '" +
      clip.string() + "'");
  ASSERT_TRUE(fs::exists(clip));
  env.push_back("QUENDIX_DEVICE_REPLAY_VIDEO=" + clip.string());
  ASSERT_NO_FATAL_FAILURE(
      startServiceSignedIn({{"countDownTimer", 0}, {"recordingStartBeepEnabled", false}}));
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_NO_FATAL_FAILURE(startDeviceRecording("device-sleep-start"));
  // The running recording holds a suspend back.
  const auto sleepLock = [&]() -> std::optional<std::size_t> {
    const auto locks = logind.inhibitors();
    for (std::size_t i = 0; i < locks.size(); ++i)
      if (locks[i].what == "sleep" && locks[i].mode == "delay" && logind.isHeld(i)) return i;
    return std::nullopt;
  };
  ASSERT_TRUE(test::waitUntil([&] { return sleepLock().has_value(); }, 10s))
      << "no sleep delay taken\n"
      << summary();
  const auto lock = *sleepLock();
  std::this_thread::sleep_for(3s);

  // The user closes the lid: the recording is finished, not discarded, and
  // only then may the machine sleep.
  logind.prepareForSleep(true);
  ASSERT_TRUE(test::waitUntil([&] { return !logind.isHeld(lock); }, 30s))
      << "the suspend was held back and never let go\n"
      << summary();
  EXPECT_EQ(countIn(log(), "The computer is going to sleep"), 1u) << summary();
  EXPECT_TRUE(logHas("Your computer went to sleep, so the recording stopped.")) << summary();
  EXPECT_EQ(countRequests("DELETE", ".*/recording/v2/[^/]+/cancel"), 0u);
  logind.prepareForSleep(false);

  // Its card asks, with the reason, before the upload; Upload completes it.
  bool clicked = false;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        for (const auto& panel : visiblePanels())
          if (clickPrimaryButton(panel)) clicked = true;
        return clicked;
      },
      20s))
      << "no card with an Upload button; shown: " << visibleWindowNames() << "\n"
      << summary();
  if (!test::waitUntil([] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; },
                       60s)) {
    screenshot("device-sleep-completion");
    FAIL() << "the recording did not reach the service\n" << summary();
  }
  bool portrait = false;
  for (const auto& video : storedVideos())
    if (video.height > video.width && video.seconds > 2.0) portrait = true;
  EXPECT_TRUE(portrait) << "no stored video of the device";
}

TEST_F(RecoveryRoad, TheStatusMenusDeleteOfAKeptRecordingAsksAndDeletesIt) {
  fs::path kept;
  ASSERT_NO_FATAL_FAILURE(keepARecording(kept));

  // Upload now, Show files, then Delete recording… past a separator.
  const auto askToDelete = [&] {
    chooseForKeptRecording(2);
    std::optional<std::string> question;
    EXPECT_TRUE(test::waitUntil(
        [&] { return (question = visibleWindow("Delete this recording\\?")).has_value(); }, 5s))
        << "shown: " << visibleWindowNames() << "\n"
        << summary();
    return question;
  };
  // Cancel is the default: the kept copy stays.
  auto question = askToDelete();
  ASSERT_TRUE(question);
  run("xdotool windowactivate --sync " + *question + " key Return");
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Delete this recording\\?"); }, 5s));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(fs::exists(kept / "manifest.json")) << "Cancel deleted the recording";

  // The second button deletes it from disk, and nothing reaches the service.
  question = askToDelete();
  ASSERT_TRUE(question);
  run("xdotool windowactivate --sync " + *question + " key Tab space");
  EXPECT_TRUE(test::waitUntil([&] { return !fs::exists(kept); }, 10s))
      << kept << " is still on disk\n"
      << summary();
  EXPECT_TRUE(pendingEntries().empty());
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/[^/]+/complete"), 0u);
  EXPECT_TRUE(program->running());
}

TEST_F(RecoveryRoad, AKeptRecordingsCardShowsItsFolderThroughTheDesktopsOpener) {
  standInOpener();
  fs::path kept;
  ASSERT_NO_FATAL_FAILURE(keepARecording(kept));

  // The card's Upload is blue; "Show in Folder" is the button beside it.
  std::optional<road::BlueRun> upload;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        for (const auto& panel : visiblePanels()) {
          const auto frame = road::windowGeometry(panel);
          if (const auto blue = road::widestBlueRun(frame.x, frame.y, frame.width, frame.height))
            upload = blue;
        }
        return upload.has_value();
      },
      20s))
      << "no kept recording's card; shown: " << visibleWindowNames() << "\n"
      << summary();
  run("xdotool mousemove " + std::to_string(upload->right + 30) + " " + std::to_string(upload->y) +
      " click 1");

  // No file manager answers on the test's bus: the folder goes to the
  // desktop's opener, as a file address or a path.
  if (!test::waitUntil([&] { return !openedArguments().empty(); }, 10s)) {
    screenshot("kept-card");
    FAIL() << "nothing was opened\n" << summary();
  }
  std::string opened = openedArguments().back();
  if (opened.starts_with("file://")) opened.erase(0, std::string("file://").size());
  std::error_code ignored;
  EXPECT_TRUE(fs::equivalent(opened, kept, ignored))
      << "opened " << openedArguments().back() << ", kept in " << kept;
  // Showing the files changes nothing of them.
  EXPECT_TRUE(fs::exists(kept / "manifest.json"));
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/[^/]+/complete"), 0u);
}

TEST_F(RecoveryRoad, WithNoFileManagerTheCardAndTheMenuSayWhereTheFolderIs) {
  standInOpener(3);
  fs::path kept;
  ASSERT_NO_FATAL_FAILURE(keepARecording(kept));
  std::optional<std::string> card;
  std::optional<road::BlueRun> upload;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        for (const auto& panel : visiblePanels()) {
          const auto frame = road::windowGeometry(panel);
          if (const auto blue = road::widestBlueRun(frame.x, frame.y, frame.width, frame.height)) {
            upload = blue;
            card = panel;
          }
        }
        return upload.has_value();
      },
      20s))
      << "no kept recording's card; shown: " << visibleWindowNames() << "\n"
      << summary();
  std::this_thread::sleep_for(500ms);
  const int heightBefore = road::windowGeometry(*card).height;

  // Show in Folder: the opener finds no file manager; the card grows by the
  // line that names the folder.
  run("xdotool mousemove " + std::to_string(upload->right + 30) + " " + std::to_string(upload->y) +
      " click 1");
  ASSERT_TRUE(test::waitUntil([&] { return !openedArguments().empty(); }, 10s)) << summary();
  EXPECT_TRUE(
      test::waitUntil([&] { return road::windowGeometry(*card).height > heightBefore; }, 5s))
      << "the card said nothing of the folder\n"
      << summary();
  screenshot("card-no-file-manager");

  // The status menu's Show files says it under the status item.
  ASSERT_FALSE(visibleWindow("Quendix notices"));
  chooseForKeptRecording(1);
  ASSERT_TRUE(test::waitUntil([&] { return openedArguments().size() >= 2; }, 10s)) << summary();
  EXPECT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix notices").has_value(); }, 5s))
      << "the menu's Show files said nothing\nshown: " << visibleWindowNames() << "\n"
      << summary();
  screenshot("menu-no-file-manager");
  EXPECT_TRUE(fs::exists(kept / "manifest.json"));
}

}  // namespace
}  // namespace quendix
