// The relaunch helper as a real detached shell: it waits for the watched
// process, then runs the program whose path it was given.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "shell/widgets/Relaunch.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

TEST(RelaunchHelper, RunsTheProgramOnlyOnceTheWatchedProcessHasEndedAndNeverItsPathAsScript) {
  test::ScratchFolder scratch;
  // Were the path script text, the commands in the folder's name would run.
  const auto folder = scratch / "my app; touch injected; \"$(touch injected2)\" `touch injected3`";
  std::filesystem::create_directories(folder);
  const auto program = folder / "quendix-recorder";
  const auto ran = scratch / "ran";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s' \"$0\" > '" << ran.string() << "'\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());
  const pid_t watched = ::fork();
  ASSERT_GE(watched, 0);
  if (watched == 0) {
    for (;;) ::pause();
  }
  ASSERT_TRUE(startRelaunchHelper(program.string(), watched));
  std::this_thread::sleep_for(700ms);
  EXPECT_FALSE(std::filesystem::exists(ran)) << "started while the watched process still ran";

  ::kill(watched, SIGKILL);
  ::waitpid(watched, nullptr, 0);
  ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(ran); }, 5s));
  EXPECT_TRUE(test::waitUntil(
      [&] {
        std::ifstream in(ran);
        return std::string(std::istreambuf_iterator<char>(in), {}) == program.string();
      },
      2s));
  for (const char* name : {"injected", "injected2", "injected3"}) {
    EXPECT_FALSE(std::filesystem::exists(scratch / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  }
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace quendix
