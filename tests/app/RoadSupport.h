#pragma once

// What the road tests share: the built program and the local service as
// child processes, the test display's windows through xdotool, and the
// service's record of the requests it answered.
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include <vector>

#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"

extern char** environ;

namespace quendix::road {

using namespace std::chrono_literals;

inline constexpr const char* kServiceBase = "http://127.0.0.1:8787";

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

inline std::optional<std::string> visibleWindow(const std::string& name) {
  const std::string id = run("xdotool search --onlyvisible --name '^" + name + "$' | head -1");
  if (id.empty()) return std::nullopt;
  return id;
}

// The names of the visible windows, for failure messages.
inline std::string visibleWindowNames() {
  return run(
      "for w in $(xdotool search --onlyvisible --name '.'); do xdotool getwindowname $w; "
      "done | sort -u | tr '\\n' '|'");
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// A window's place and size on the screen.
inline std::optional<Geometry> windowGeometry(const std::string& window) {
  std::istringstream in(run("xdotool getwindowgeometry --shell " + window));
  Geometry g;
  int found = 0;
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (name == "X") g.x = value, ++found;
    if (name == "Y") g.y = value, ++found;
    if (name == "WIDTH") g.width = value, ++found;
    if (name == "HEIGHT") g.height = value, ++found;
  }
  if (found != 4) return std::nullopt;
  return g;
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

}  // namespace quendix::road
