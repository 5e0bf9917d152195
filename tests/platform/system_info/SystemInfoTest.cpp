#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/system_info/UrlOpener.h"
#include "platform/system_info/linux/PosixSystemInfo.h"
#include "platform/system_info/linux/XdgUrlOpener.h"
#include "support/ScratchFolder.h"

namespace quendix::test {
namespace {

class DmiFolder : public ::testing::Test {
 protected:
  void write(const char* name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  ScratchFolder scratch_;
  std::filesystem::path dir_ = scratch_.path();
};

TEST_F(DmiFolder, ModelIsTheProductNameWithoutItsLineFeed) {
  write("product_name", "MacBookPro16,1\n");
  write("sys_vendor", "Some Vendor\n");
  EXPECT_EQ(PosixSystemInfo(dir_).machineModel(), "MacBookPro16,1");
}

TEST_F(DmiFolder, VendorsThatKeepTheModelInTheVersionAreReadThere) {
  write("product_name", "20XW0055GE\n");
  write("product_version", "ThinkPad X1 Carbon Gen 9\n");
  write("sys_vendor", "LENOVO\n");
  EXPECT_EQ(PosixSystemInfo(dir_).machineModel(), "ThinkPad X1 Carbon Gen 9");
}

TEST_F(DmiFolder, NoTablesNoModel) {
  EXPECT_EQ(PosixSystemInfo(dir_ / "missing").machineModel(), std::nullopt);
}

TEST(PosixSystemInfo, FullNameFallsBackToTheLoginName) {
  EXPECT_FALSE(PosixSystemInfo().fullUserName().empty());
}

TEST(UrlOpener, OnlyHttpsAndLoopbackHttpAreOpened) {
  struct Case {
    const char* url;
    bool allowLoopback = false;
    bool openable;
  };
  const std::vector<Case> cases = {
      {.url = "https://app.quendix.com/auth/desktop-login?state=x", .openable = true},
      {.url = "HTTPS://app.quendix.com/", .openable = true},
      {.url = "http://app.quendix.com/", .allowLoopback = true, .openable = false},
      {.url = "http://127.0.0.1:8787/auth/desktop-login", .allowLoopback = true, .openable = true},
      {.url = "http://127.0.0.1:8787/auth/desktop-login", .openable = false},
      {.url = "http://localhost/x", .allowLoopback = true, .openable = true},
      {.url = "http://[::1]:80/x", .allowLoopback = true, .openable = true},
      {.url = "http://127.0.0.1.evil.test/", .allowLoopback = true, .openable = false},
      {.url = "http://user@127.0.0.1@evil.test/", .allowLoopback = true, .openable = false},
      {.url = "file:///etc/passwd", .allowLoopback = true, .openable = false},
      {.url = "https://", .openable = false},
      {.url = "https://a.test/ x", .openable = false},
      {.url = "--help", .allowLoopback = true, .openable = false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlOpener::isOpenable(c.url, c.allowLoopback), c.openable) << c.url;
  }
}

// The opener's answer is its child's exit, whenever it comes: a child
// still running after any time gives no answer, and only its own success
// counts as taken.
class XdgOpenerTiming : public ::testing::Test {
 protected:
  XdgUrlOpener opener() {
    return XdgUrlOpener(
        false, "xdg-open",
        [this](const std::vector<std::string>& argv, std::function<void(bool)> exited) {
          if (!starts_) return false;
          launched_.push_back(argv);
          exited_ = std::move(exited);
          return true;
        });
  }
  VirtualClock clock_;
  ScopedClock scoped_{clock_};
  MainLoop loop_;
  bool starts_ = true;
  std::vector<std::vector<std::string>> launched_;
  std::function<void(bool)> exited_;
};

TEST_F(XdgOpenerTiming, TheAnswerWaitsForTheChildsExitHoweverLongItTakes) {
  struct Case {
    const char* what;
    std::chrono::seconds runsFor;
    bool succeeded;
  };
  const Case cases[] = {
      {"a browser that takes the page at once", std::chrono::seconds(0), true},
      {"no file manager, given up after 5 s", std::chrono::seconds(5), false},
      {"a link refused after 6 s on a loaded machine", std::chrono::seconds(6), false},
      {"a browser run by the opener until it quits", std::chrono::minutes(30), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto xdg = opener();
    std::optional<bool> accepted;
    ASSERT_TRUE(xdg.open("https://app.quendix.test/r/1", [&](bool value) { accepted = value; }));
    ASSERT_EQ(launched_.back(),
              (std::vector<std::string>{"xdg-open", "https://app.quendix.test/r/1"}));
    clock_.advance(c.runsFor);
    loop_.runPending();
    EXPECT_FALSE(accepted.has_value()) << "answered while the opener still ran";
    exited_(c.succeeded);
    loop_.runUntil([&] { return accepted.has_value(); });
    EXPECT_EQ(accepted, c.succeeded);
  }
}

TEST_F(XdgOpenerTiming, AChildThatCannotStartIsAnsweredNo) {
  starts_ = false;
  auto xdg = opener();
  std::optional<bool> accepted;
  EXPECT_FALSE(xdg.openFolder("/tmp", [&](bool value) { accepted = value; }));
  loop_.runUntil([&] { return accepted.has_value(); });
  EXPECT_EQ(accepted, false);
}

}  // namespace
}  // namespace quendix::test
