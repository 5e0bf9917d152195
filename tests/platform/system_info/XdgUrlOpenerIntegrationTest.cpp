// The desktop's opener as a child process: stand-in openers (shell scripts)
// that exit as xdg-open does, and the answer each hand-off gets on the main
// queue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/system_info/linux/XdgUrlOpener.h"
#include "support/ScratchFolder.h"

namespace quendix::test {
namespace {

namespace fs = std::filesystem;

class XdgUrlOpenerTest : public ::testing::Test {
 protected:
  // A stand-in opener: writes its argument down, then runs `then`.
  std::string opener(const std::string& name, const std::string& then) {
    const fs::path script = scratch_.path() / name;
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << handed().string() << "'\n"
                          << then << "\n";
    ::chmod(script.c_str(), 0755);
    return script.string();
  }
  fs::path handed() const { return scratch_.path() / "handed.txt"; }
  std::vector<std::string> handedArguments() const {
    std::ifstream in(handed());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The answer of one hand-off, once the main queue has it.
  std::optional<bool> answer(const std::function<bool(UrlOpener::Done)>& handOff) {
    std::optional<bool> accepted;
    handOff([&](bool value) { accepted = value; });
    loop_.runUntil([&] { return accepted.has_value(); }, std::chrono::seconds(10));
    return accepted;
  }

  ScratchFolder scratch_;
  VirtualClock clock_;
  ScopedClock scoped_{clock_};
  MainLoop loop_;
};

TEST_F(XdgUrlOpenerTest, TheOpenersExitStatusIsTheAnswer) {
  const std::string page = "https://app.quendix.test/r/1";
  struct Case {
    const char* what;
    std::string program;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"a browser took it", opener("ok", "exit 0"), true},
      {"no method available (xdg-open's 3)", opener("none", "exit 3"), false},
      {"the opener itself is missing", (scratch_.path() / "missing").string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XdgUrlOpener xdg(false, c.program);
    EXPECT_EQ(answer([&](UrlOpener::Done done) {
                xdg.open(page, std::move(done));
                return true;
              }),
              c.accepted);
  }
  EXPECT_EQ(handedArguments(), (std::vector<std::string>{page, page}));
}

TEST_F(XdgUrlOpenerTest, ARefusedAddressOrFolderNeverReachesTheOpenerAndIsAnsweredNo) {
  XdgUrlOpener xdg(false, opener("ok", "exit 0"));
  bool started = true;
  EXPECT_EQ(answer([&](UrlOpener::Done done) {
              return started = xdg.open("http://x.test/", std::move(done));
            }),
            false);
  EXPECT_FALSE(started);
  EXPECT_EQ(answer([&](UrlOpener::Done done) {
              return started = xdg.openFolder("--help", std::move(done));
            }),
            false);
  EXPECT_FALSE(started);
  EXPECT_TRUE(handedArguments().empty());

  const fs::path folder = scratch_.path() / "a folder";
  EXPECT_EQ(answer([&](UrlOpener::Done done) { return xdg.openFolder(folder, std::move(done)); }),
            true);
  EXPECT_EQ(handedArguments(), std::vector<std::string>{folder.string()});
}

TEST_F(XdgUrlOpenerTest, AnOpenerThatFailsLongAfterTheHandOffIsStillAnsweredNo) {
  // Stays until the test lets it go, then finds nothing to open it with, as
  // the system's xdg-open does after about 5 s without a file manager.
  const fs::path release = scratch_.path() / "release";
  XdgUrlOpener xdg(false, opener("slow", "while [ ! -e '" + release.string() +
                                             "' ]; do sleep 0.05; done; exit 3"));
  std::optional<bool> accepted;
  ASSERT_TRUE(xdg.openFolder(scratch_.path(), [&](bool value) { accepted = value; }));
  loop_.runUntil([&] { return !handedArguments().empty(); }, std::chrono::seconds(10));
  clock_.advance(std::chrono::seconds(60));
  loop_.runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(accepted.has_value()) << "answered while the opener still ran";

  std::ofstream(release) << "";
  loop_.runUntil([&] { return accepted.has_value(); }, std::chrono::seconds(10));
  EXPECT_EQ(accepted, false);
}

}  // namespace
}  // namespace quendix::test
