#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quendix::test {

// An X display of the test's own: Xvfb at 1920x1080x24 with openbox, so
// that capture tests running in parallel (ctest runs every case in its own
// process) never see each other's windows. Stopped on destruction.
//
// A child process that must share its parent's display gets its name in
// QUENDIX_TEST_X_DISPLAY; then nothing is started.
class PrivateXDisplay {
 public:
  static constexpr const char* kShareVariable = "QUENDIX_TEST_X_DISPLAY";

  PrivateXDisplay() {
    if (const char* shared = std::getenv(kShareVariable)) {
      name_ = shared;
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    // -displayfd: the server picks a free display number and writes it here.
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                     "1920x1080x24", "-nolisten",  "tcp", "-noreset"};
    xvfb_ = spawn(args, {});
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    openbox_ = spawn({"openbox"}, {"DISPLAY=" + name_});
    waitForWindowManager();
  }

  ~PrivateXDisplay() {
    if (probeConnection_) xcb_disconnect(probeConnection_);
    stop(openbox_);
    stop(xvfb_);
  }
  PrivateXDisplay(const PrivateXDisplay&) = delete;
  PrivateXDisplay& operator=(const PrivateXDisplay&) = delete;

  // Runs one disabled case of this test program in a child process on this
  // display, with `variables` ("NAME=value") added to its environment: how a
  // test gets a recorder it can stop or kill. 0 when it could not start.
  pid_t spawnDisabledCase(const std::string& testName, std::vector<std::string> variables) const {
    std::string filter = "--gtest_filter=" + testName;
    std::string alsoDisabled = "--gtest_also_run_disabled_tests";
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    char* argv[] = {self.data(), filter.data(), alsoDisabled.data(), nullptr};
    variables.push_back(std::string(kShareVariable) + "=" + name_);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (auto& variable : variables) env.push_back(variable.data());
    env.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) return 0;
    return child;
  }

  bool isRunning() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  static pid_t spawn(const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv) {
    std::vector<std::string> strings = args;
    std::vector<char*> argv;
    for (auto& a : strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = extraEnv;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    }
    for (auto& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keep the servers' chatter out of the test output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  static void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }

  // Openbox announces itself before it handles map requests; a window mapped
  // in between stays unmapped. So map a probe window and wait until the
  // manager has shown it. The probe's connection stays open for the
  // display's life: a new connection would get the same window ids, and the
  // manager, not yet done with the destroyed probe, would take the next
  // window with the probe's id for the probe.
  void waitForWindowManager() {
    xcb_connection_t* c = xcb_connect(name_.c_str(), nullptr);
    probeConnection_ = c;
    if (xcb_connection_has_error(c)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (int round = 0; round < 20; ++round) {
      xcb_window_t probe = xcb_generate_id(c);
      xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 8, 8, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
      xcb_map_window(c, probe);
      xcb_flush(c);
      bool shown = false;
      for (int i = 0; i < 25 && !shown; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
        auto* attrs =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, probe), nullptr);
        // Managed: reparented into a frame and mapped.
        shown = tree && attrs && tree->parent != screen->root &&
                attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(tree);
        std::free(attrs);
      }
      xcb_destroy_window(c, probe);
      xcb_flush(c);
      if (shown) break;
    }
  }

  std::string name_;
  pid_t xvfb_ = 0;
  pid_t openbox_ = 0;
  xcb_connection_t* probeConnection_ = nullptr;
};

}  // namespace quendix::test
