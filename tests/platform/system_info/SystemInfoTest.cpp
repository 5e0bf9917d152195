#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/system_info/UrlOpener.h"
#include "platform/system_info/linux/PosixSystemInfo.h"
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

}  // namespace
}  // namespace quendix::test
