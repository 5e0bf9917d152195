#pragma once

// What the road programs share: child processes with their own environment,
// the local service's control endpoints, the test display's windows, and a
// fixture that starts the service and the program signed in, the way
// scripts/run.sh starts them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "account/KeychainService.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/credentials/linux/SecretServiceCredentialStore.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"

extern char** environ;

namespace quendix::road {

using namespace std::chrono_literals;

// The service the build talks to (a developer build: the local service on
// loopback).
inline constexpr const char* kServiceBase = QUENDIX_SERVICE_BASE;
inline constexpr const char* kServicePort = QUENDIX_SERVICE_PORT;

inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
      out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A child process with extra environment; killed (TERM, then KILL) when
// the test leaves it running.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::vector<std::string>& extraEnv,
        const std::filesystem::path& output) {
    // The extra entries replace inherited ones of the same name.
    const auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const auto& extra : extraEnv) replaced = replaced || name(extra) == name(entry);
      if (!replaced) env.push_back(entry);
    }
    for (const auto& e : extraEnv) env.push_back(e);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // TERM, then KILL when it lingers.
  void stop() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    if (!waitForExit(5s)) {
      ::kill(pid_, SIGKILL);
      waitForExit(5s);
    }
  }
  bool started() const { return pid_ > 0; }
  bool running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
  }
  bool waitForExit(std::chrono::milliseconds timeout) {
    return test::waitUntil([this] { return !running(); }, timeout);
  }
  std::optional<int> exitCode() const {
    if (status_ && WIFEXITED(*status_)) return WEXITSTATUS(*status_);
    return std::nullopt;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The ids of the windows `xdotool search <arguments>` finds, a line each. A
// window that goes while xdotool walks the tree ends its search in an X error
// with no answer at all, which would read as "no such window": ask again.
inline std::string searchWindows(const std::string& arguments) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string out = run("(xdotool search " + arguments + " 2>&1)");
    if (out.find("X Error") == std::string::npos) return out;
  }
  return {};
}

inline std::optional<std::string> visibleWindow(const std::string& name) {
  const std::string ids = searchWindows("--onlyvisible --name '^" + name + "$'");
  if (ids.empty()) return std::nullopt;
  return ids.substr(0, ids.find('\n'));
}

// The names of the visible windows, for failure messages.
inline std::string visibleWindowNames() {
  std::istringstream ids(searchWindows("--onlyvisible --name '.'"));
  std::set<std::string> names;
  for (std::string id; std::getline(ids, id);)
    if (!id.empty()) names.insert(run("xdotool getwindowname " + id));
  std::string out;
  for (const auto& name : names) out += name + "|";
  return out;
}

// The program's own log file under its data folder (its console output is
// buffered when it is not a terminal).
inline std::string programLog(const std::filesystem::path& dataFolder) {
  std::filesystem::path file;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dataFolder, ignored))
    if (entry.path().filename() == "app.log") file = entry.path();
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A log's warnings and errors and its session changes, for failure messages.
inline std::string logSummary(const std::string& log) {
  std::istringstream in(log);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.find("ERROR") != std::string::npos || line.find("WARNING") != std::string::npos ||
        line.find("[SESSION]") != std::string::npos)
      out += line + "\n";
  return out;
}

// The whole display, kept beside the test's scratch folder after a failure.
inline void screenshot(const std::filesystem::path& folder, const std::string& name) {
  run("ffmpeg -y -loglevel error -f x11grab -i \"$DISPLAY\" -frames:v 1 '" +
      (folder / ("quendix-road-" + name + ".png")).string() + "'");
}

inline nlohmann::json controlRequests(const std::string& pathRegex) {
  const auto body = run("curl -s -G --data-urlencode 'path=" + pathRegex + "' " + kServiceBase +
                        "/__control/requests");
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return nlohmann::json::array();
  if (parsed.contains("data")) return parsed["data"];
  return parsed;
}

inline std::size_t countRequests(const std::string& method, const std::string& pathRegex) {
  std::size_t count = 0;
  auto requests = controlRequests(pathRegex);
  if (!requests.is_array()) return 0;
  for (const auto& r : requests)
    if (r.value("method", "") == method) ++count;
  return count;
}

// The stored objects on the service by key (a completed upload's parts
// joined into one file).
inline std::map<std::string, std::filesystem::path> storedObjects() {
  std::map<std::string, std::filesystem::path> objects;
  const auto parsed = nlohmann::json::parse(
      run(std::string("curl -s ") + kServiceBase + "/__control/objects"), nullptr, false);
  if (parsed.is_object())
    for (const auto& [key, file] : parsed.items()) objects[key] = file.get<std::string>();
  return objects;
}

// The stored object whose key ends in "/<name>" (one recording's file).
inline std::optional<std::filesystem::path> storedObject(const std::string& name) {
  for (const auto& [key, file] : storedObjects())
    if (key.ends_with("/" + name)) return file;
  return std::nullopt;
}

// One of the recording's JSON files on the service; null when it is not
// stored or is not JSON.
inline nlohmann::json storedJson(const std::string& name) {
  const auto file = storedObject(name);
  if (!file) return nullptr;
  std::ifstream in(*file);
  auto parsed = nlohmann::json::parse(in, nullptr, false);
  return parsed.is_discarded() ? nlohmann::json(nullptr) : parsed;
}

// The first time-line record of `type` within 3 points of (x, y).
inline std::optional<nlohmann::json> eventNear(const nlohmann::json& events,
                                               const std::string& type, int x, int y) {
  if (!events.is_array()) return std::nullopt;
  for (const auto& record : events)
    if (record.value("e", "") == type && std::abs(record.value("x", 0) - x) <= 3 &&
        std::abs(record.value("y", 0) - y) <= 3)
      return record;
  return std::nullopt;
}

// The window's frame from `xdotool getwindowgeometry` (x, y, width, height).
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};
inline WindowGeometry windowGeometry(const std::string& window) {
  const std::string shell = run("xdotool getwindowgeometry --shell " + window);
  const auto value = [&](const std::string& key) {
    const auto at = shell.find("\n" + key + "=");
    return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + key.size() + 2);
  };
  return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

// The screen's pixels in a rectangle, packed RGB rows; empty when it could
// not be read.
inline std::string screenPixels(int x, int y, int width, int height) {
  const std::string command = "ffmpeg -v error -f x11grab -video_size " + std::to_string(width) +
                              "x" + std::to_string(height) + " -i \"$DISPLAY+" + std::to_string(x) +
                              "," + std::to_string(y) +
                              "\" -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
  std::string pixels;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 65536> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
      pixels.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return pixels;
}

// The left edge of the recording bar's blue Stop button along the middle
// row of the bar's window, in screen coordinates.
inline std::optional<int> stopButtonLeft(const WindowGeometry& bar) {
  const std::string pixels = screenPixels(bar.x, bar.y + bar.height / 2, bar.width, 2);
  for (int x = 0; x < bar.width && std::size_t(x) * 3 + 2 < pixels.size(); ++x) {
    const auto r = static_cast<unsigned char>(pixels[x * 3]);
    const auto g = static_cast<unsigned char>(pixels[x * 3 + 1]);
    const auto b = static_cast<unsigned char>(pixels[x * 3 + 2]);
    if (b > 180 && r < 100 && g < 120) return bar.x + x;
  }
  return std::nullopt;
}

// The loudness (dBFS) of a stored audio file, or nothing when it is not
// stored or has no audio.
inline std::optional<double> storedAudioLoudness(const std::string& name) {
  const auto file = storedObject(name);
  if (!file) return std::nullopt;
  const auto volume = run("ffmpeg -hide_banner -nostats -i '" + file->string() +
                          "' -af volumedetect -f null - 2>&1 | sed -n 's/.*mean_volume: "
                          "\\(-\\?[0-9.]*\\) dB.*/\\1/p'");
  if (volume.empty()) return std::nullopt;
  return std::stod(volume);
}

// The widest run of the primary buttons' blue along one row of a rectangle
// of the screen, in screen coordinates (the button's width at its fullest
// row; a glyph's gap of a few pixels does not end it); none when no row has
// 20 such pixels.
struct BlueRun {
  int left = 0, right = 0, y = 0;
  int centreX() const { return (left + right) / 2; }
};
inline std::optional<BlueRun> widestBlueRun(int x, int y, int width, int height) {
  const std::string pixels = screenPixels(x, y, width, height);
  const auto blue = [&](int column, int row) {
    const std::size_t at = (std::size_t(row) * width + column) * 3;
    if (at + 3 > pixels.size()) return false;
    const auto r = static_cast<unsigned char>(pixels[at]);
    const auto g = static_cast<unsigned char>(pixels[at + 1]);
    const auto b = static_cast<unsigned char>(pixels[at + 2]);
    return b > 200 && r < 90 && g < 110;
  };
  std::optional<BlueRun> widest;
  for (int row = 0; row < height; ++row) {
    int start = -1, last = -1;
    for (int column = 0; column <= width; ++column) {
      const bool isBlue = column < width && blue(column, row);
      if (isBlue && (start < 0 || column - last > 4)) {
        if (start >= 0 && (!widest || last - start > widest->right - widest->left))
          widest = BlueRun{x + start, x + last, y + row};
        start = column;
      }
      if (isBlue) last = column;
    }
    if (start >= 0 && (!widest || last - start > widest->right - widest->left))
      widest = BlueRun{x + start, x + last, y + row};
  }
  if (!widest || widest->right - widest->left < 20) return std::nullopt;
  return widest;
}

// The local service, a signed-in user in the test keyring, and the program
// in a scratch home; the program's log for failure messages.
class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-test-env.sh";
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no session bus";
    for (const char* folder : {"config", "data", "cache"})
      std::filesystem::create_directories(scratch / folder);
    env = {"XDG_CONFIG_HOME=" + (scratch / "config").string(),
           "XDG_DATA_HOME=" + (scratch / "data").string(),
           "XDG_CACHE_HOME=" + (scratch / "cache").string(), "QT_QPA_PLATFORM=xcb"};
  }

  void TearDown() override {
    // Kept for reading after a failure.
    if (HasFailure()) {
      std::ofstream(scratch.path().parent_path() /
                    ("quendix-road-" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     ".log"))
          << log();
    }
  }

  // Starts the local service; fails when it did not come up on its port or
  // another run's service holds the port.
  void startService() {
    service = std::make_unique<Child>(
        std::vector<std::string>{QUENDIX_LOCAL_SERVICE, "--port", kServicePort, "--data-dir",
                                 (scratch / "service").string()},
        std::vector<std::string>{}, scratch / "service.log");
    ASSERT_TRUE(service->started());
    ASSERT_TRUE(test::waitUntil(
        [] { return !run(std::string("curl -s ") + kServiceBase + "/__control/stats").empty(); },
        10s))
        << "the local service did not come up on port " << kServicePort;
    // Another run's service on the port (the port is the machine's) would
    // answer in its place while ours ends.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(service->running())
        << "port " << kServicePort << " is taken by another local service";
  }

  // The program's settings. Its sign-in goes to the keyring's default
  // collection, the unlocked "login" one of the test environment, as on a
  // desktop.
  void writeDefaults(nlohmann::json defaults) {
    std::filesystem::create_directories(scratch / "config" / "com.quendix.recorder");
    std::ofstream(scratch / "config" / "com.quendix.recorder" / "defaults.json") << defaults.dump();
  }

  // A session of user-1 from the service's control endpoint, in the keyring.
  void storeSession() {
    const auto session = nlohmann::json::parse(
        run(std::string("curl -s -X POST -H 'Content-Type: application/json' -d "
                        "'{\"user_id\":\"user-1\",\"team_id\":\"team-1\"}' ") +
            kServiceBase + "/__control/sessions"),
        nullptr, false);
    ASSERT_FALSE(session.is_discarded());
    const auto& tokens = session.contains("data") ? session["data"] : session;
    KeychainService keychain(
        std::make_shared<SecretServiceCredentialStore>(SecretServiceCredentialStore::Settings{}));
    keychain.saveString(tokens.value("access_token", ""), KeychainService::kAccessTokenKey);
    keychain.saveString(tokens.value("refresh_token", ""), KeychainService::kRefreshTokenKey);
    keychain.saveString("user-1", KeychainService::kUserIdKey);
    keychain.saveString("user-1@example.com", KeychainService::kUserEmailKey);
  }

  // Starts the service and stores a signed-in session for the program. The
  // user has set up and seen the tour before, so the launcher comes first.
  void startServiceSignedIn(nlohmann::json defaults = nlohmann::json::object()) {
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_NO_FATAL_FAILURE(storeSession());
    defaults["recordingConsent.agreements"] = {{"user-1", 1}};
    defaults["tour.seenVersion"] = 1;
    writeDefaults(std::move(defaults));
  }

  // Starts the program and waits for its status item and its launcher.
  void startProgram() {
    program = std::make_unique<Child>(std::vector<std::string>{QUENDIX_RECORDER}, env,
                                      scratch / "program.log");
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(test::waitUntil(
        [&] { return (statusItem = visibleWindow("quendix-status-item")).has_value(); }, 20s))
        << summary();
  }

  // The desktop's opener (xdg-open), first on the program's PATH: a script
  // that writes down each argument it is given, then after `seconds` exits
  // with `exitStatus` (xdg-open's 3: no browser or file manager to open it
  // with).
  void standInOpener(int exitStatus = 0, int seconds = 0) {
    const auto bin = scratch / "bin";
    std::filesystem::create_directories(bin);
    const auto opener = bin / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened().string()
                          << "'\nsleep " << seconds << "\nexit " << exitStatus << "\n";
    ::chmod(opener.c_str(), 0755);
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  }
  std::filesystem::path opened() const { return scratch / "opened.txt"; }
  // What the program handed the opener, in order.
  std::vector<std::string> openedArguments() const {
    std::ifstream in(opened());
    std::vector<std::string> arguments;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) arguments.push_back(line);
    return arguments;
  }

  // The program's warnings and errors and its session changes.
  std::string summary() const { return road::logSummary(log()); }
  // The program's own log file (its console output is buffered when it is
  // not a terminal).
  std::string log() const { return road::programLog(scratch / "data"); }
  bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }
  // Signed in and past the tour, the agreement never accepted: the program
  // opens setup, which `setup` names once the account's team is known.
  void openSetupSignedInPastTheTour(std::optional<std::string>& setup) {
    ASSERT_NO_FATAL_FAILURE(startService());
    ASSERT_NO_FATAL_FAILURE(storeSession());
    writeDefaults({{"tour.seenVersion", 1}});
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(
        test::waitUntil([&] { return (setup = visibleWindow("Set up Quendix")).has_value(); }, 20s))
        << "shown: " << visibleWindowNames() << "\n"
        << summary();
    ASSERT_TRUE(test::waitUntil([&] { return logHas("Successfully retrieved user team"); }, 10s))
        << summary();
  }
  void screenshot(const std::string& name) const {
    road::screenshot(scratch.path().parent_path(), name);
  }
  void key(const std::string& combination) const { run("xdotool key " + combination); }
  // The text on the desktop's clipboard.
  static std::string clipboard() { return run("xclip -o -selection clipboard"); }
  void click(const std::string& window) const {
    run("xdotool mousemove --window " + window + " 10 10 click 1");
  }
  // The stored videos' sizes and durations on the service (ffprobe).
  struct StoredVideo {
    int width = 0, height = 0;
    double seconds = 0;
  };
  std::vector<StoredVideo> storedVideos() const {
    std::vector<StoredVideo> videos;
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(scratch / "service", ignored)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".bin") continue;
      const auto probe =
          run("ffprobe -v error -select_streams v:0 -show_entries "
              "stream=width,height:format=duration -of csv=p=0 '" +
              entry.path().string() + "'");
      StoredVideo video;
      if (std::sscanf(probe.c_str(), "%d,%d\n%lf", &video.width, &video.height, &video.seconds) >=
          2)
        videos.push_back(video);
    }
    return videos;
  }

  test::ScratchFolder scratch;
  std::vector<std::string> env;
  std::unique_ptr<Child> service;
  std::unique_ptr<Child> program;
  std::optional<std::string> statusItem;
};

}  // namespace quendix::road
