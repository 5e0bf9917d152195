// The road: the built program against the local service, each started the
// way scripts/run.sh starts them, driven as a user would drive it on the
// test display (xdotool) and checked on the service's side.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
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

namespace quendix {
namespace {

using namespace std::chrono_literals;

constexpr const char* kServiceBase = QUENDIX_SERVICE_BASE;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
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
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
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
  ~Child() {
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

std::optional<std::string> visibleWindow(const std::string& name) {
  const std::string id = run("xdotool search --onlyvisible --name '^" + name + "$' | head -1");
  if (id.empty()) return std::nullopt;
  return id;
}

nlohmann::json controlRequests(const std::string& pathRegex) {
  const auto body = run("curl -s -G --data-urlencode 'path=" + pathRegex + "' " +
                        kServiceBase + "/__control/requests");
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return nlohmann::json::array();
  if (parsed.contains("data")) return parsed["data"];
  return parsed;
}

std::size_t countRequests(const std::string& method, const std::string& pathRegex) {
  std::size_t count = 0;
  auto requests = controlRequests(pathRegex);
  if (!requests.is_array()) return 0;
  for (const auto& r : requests)
    if (r.value("method", "") == method) ++count;
  return count;
}

class AppRoad : public ::testing::Test {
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
      std::error_code ignored;
      std::ofstream(scratch.path().parent_path() / "quendix-road-program.log") << log();
    }
  }
  // The program's warnings and errors and its session changes, for failure
  // messages.
  std::string summary() const {
    std::istringstream in(log());
    std::string out;
    for (std::string line; std::getline(in, line);)
      if (line.find("ERROR") != std::string::npos || line.find("WARNING") != std::string::npos ||
          line.find("[SESSION]") != std::string::npos)
        out += line + "\n";
    return out;
  }
  // The program's own log file (its console output is buffered when it is
  // not a terminal).
  std::string log() const {
    std::filesystem::path file;
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(scratch / "data", ignored))
      if (entry.path().filename() == "app.log") file = entry.path();
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void screenshot(const std::string& name) const {
    run("ffmpeg -y -loglevel error -f x11grab -i \"$DISPLAY\" -frames:v 1 '" +
        (scratch.path().parent_path() / ("quendix-road-" + name + ".png")).string() + "'");
  }
  void key(const std::string& combination) const { run("xdotool key " + combination); }
  void click(const std::string& window) const {
    run("xdotool mousemove --window " + window + " 10 10 click 1");
  }

  test::ScratchFolder scratch;
  std::vector<std::string> env;
};

TEST_F(AppRoad, SignedInFromTrayToLauncherToARecordingCompletedOnTheService) {
  Child service({QUENDIX_LOCAL_SERVICE, "--port", QUENDIX_SERVICE_PORT, "--data-dir",
                 (scratch / "service").string()},
                {}, scratch / "service.log");
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(test::waitUntil(
      [] { return !run(std::string("curl -s ") + kServiceBase + "/__control/stats").empty(); },
      10s))
      << "the local service did not come up on port 8787";

  // A session from the service's control endpoint, in the keyring.
  const auto session = nlohmann::json::parse(
      run(std::string("curl -s -X POST -H 'Content-Type: application/json' -d "
                      "'{\"user_id\":\"user-1\",\"team_id\":\"team-1\"}' ") +
          kServiceBase + "/__control/sessions"),
      nullptr, false);
  ASSERT_FALSE(session.is_discarded());
  const auto& tokens = session.contains("data") ? session["data"] : session;
  // The test keyring's collection lives in memory: the program is told to
  // use it through its settings.
  std::filesystem::create_directories(scratch / "config" / "com.quendix.recorder");
  std::ofstream(scratch / "config" / "com.quendix.recorder" / "defaults.json")
      << nlohmann::json{{CredentialStore::kCollectionSettingKey, "session"}}.dump();
  KeychainService keychain(std::make_shared<SecretServiceCredentialStore>(
      SecretServiceCredentialStore::Settings{"session"}));
  keychain.saveString(tokens.value("access_token", ""), KeychainService::kAccessTokenKey);
  keychain.saveString(tokens.value("refresh_token", ""), KeychainService::kRefreshTokenKey);
  keychain.saveString("user-1", KeychainService::kUserIdKey);
  keychain.saveString("user-1@example.com", KeychainService::kUserEmailKey);

  Child program({QUENDIX_RECORDER}, env, scratch / "program.log");
  ASSERT_TRUE(program.started());

  // Up and signed in: the status item is on screen and the log says so.
  std::optional<std::string> statusItem;
  ASSERT_TRUE(test::waitUntil([&] { return (statusItem = visibleWindow("quendix-status-item")).has_value(); }, 20s))
      << summary();
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
      << "the first window after launch is the launcher\n" << summary();
  // Signed in from the keyring: the launch refreshes the user's team, which
  // it does only for a signed-in user, with the stored session.
  ASSERT_TRUE(test::waitUntil(
      [&] { return log().find("Successfully retrieved user team") != std::string::npos; }, 10s))
      << summary();

  // A click on the status item closes the launcher, another opens it.
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 5s))
      << summary();
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));

  // A link handed to a second process reaches the first, which opens the
  // launcher; the second one ends at once.
  {
    Child second({QUENDIX_RECORDER, "quendix://new-recording"}, env, scratch / "second.log");
    ASSERT_TRUE(second.waitForExit(10s));
    EXPECT_EQ(second.exitCode(), 0);
  }
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 5s))
      << summary();
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));

  // The same through the desktop: the entry run.sh installs makes the
  // program the handler of quendix:// links.
  std::string withEnv = "env";
  for (const auto& e : env) withEnv += " '" + e + "'";
  std::filesystem::create_directories(scratch / "data" / "applications");
  std::filesystem::copy_file(QUENDIX_DESKTOP_ENTRY,
                             scratch / "data" / "applications" / "com.quendix.recorder.desktop");
  run(withEnv + " xdg-mime default com.quendix.recorder.desktop x-scheme-handler/quendix");
  ASSERT_EQ(run(withEnv + " xdg-mime query default x-scheme-handler/quendix"),
            "com.quendix.recorder.desktop");
  run(withEnv + " timeout 20 xdg-open 'quendix://new-recording'");
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
      << summary();
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));

  // The open-recorder key opens the launcher, and again starts a display
  // recording.
  key("alt+shift+r");
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 5s))
      << summary();
  key("alt+shift+r");
  ASSERT_TRUE(test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") == 1; },
                              20s))
      << summary();
  ASSERT_TRUE(test::waitUntil([&] { return log().find("[SESSION]") != std::string::npos &&
                                           log().find("→ recording") != std::string::npos; },
                              20s))
      << summary();

  // Ctrl+Q while recording asks first, and the safe answer keeps recording.
  std::this_thread::sleep_for(1s);
  run("xdotool windowfocus --sync " + *statusItem + " key ctrl+q");
  std::optional<std::string> question;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (question = visibleWindow("You’re still recording.")).has_value(); }, 5s))
      << summary();
  run("xdotool windowactivate --sync " + *question + " key Return");
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("You’re still recording."); }, 5s));
  EXPECT_TRUE(program.running());

  // The status menu's "Stop and upload" completes the recording on the
  // service: a click on the item opens the menu while recording, and the
  // keyboard passes its header and Pause.
  std::this_thread::sleep_for(4s);
  click(*statusItem);
  // The menu has no name to wait on; it takes the keyboard once mapped.
  std::this_thread::sleep_for(1s);
  key("Down Down Return");
  if (!test::waitUntil([] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; },
                       60s)) {
    screenshot("completion");
    FAIL() << "no completion reached the service\n" << summary();
  }

  // The stored main video is a playable recording of a few seconds.
  double longest = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "service")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".bin") continue;
    const auto duration = run("ffprobe -v error -select_streams v:0 -show_entries "
                              "format=duration -of csv=p=0 '" + entry.path().string() + "'");
    char* end = nullptr;
    const double seconds = std::strtod(duration.c_str(), &end);
    if (!duration.empty() && end != duration.c_str()) longest = std::max(longest, seconds);
  }
  EXPECT_GT(longest, 4.0) << "no stored video of the recording";

  // Nothing is left to upload: a SIGTERM quits at once.
  ::kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.waitForExit(15s)) << summary();
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_NE(log().find("Application will terminate"), std::string::npos);
}

}  // namespace
}  // namespace quendix
