// The log file on a disk that fills up, on a small private tmpfs mounted in
// a child process's own user and mount namespaces.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "logging/LogFile.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

bool writeText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Becomes root of a new user namespace (mapped to the caller) with a mount
// namespace of its own; false where the system allows none.
bool enterPrivateNamespaces() {
  const auto uid = ::getuid();
  const auto gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  (void)writeText("/proc/self/setgroups", "deny");
  return writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Fills the file system of `folder` with `filler` until it takes no more.
void fill(const std::filesystem::path& filler) {
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string chunk(4096, 'f');
  while (::write(fd, chunk.data(), chunk.size()) > 0) {
  }
  while (::write(fd, chunk.data(), 1) > 0) {
  }
  ::close(fd);
}

// Runs in the child: every broken expectation is a line of the result.
std::string fullDiskScenario(const std::filesystem::path& disk) {
  std::vector<std::string> problems;
  const auto expect = [&](bool ok, const std::string& what) {
    if (!ok) problems.push_back(what);
  };
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) return "could not mount";

  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  std::vector<std::string> reports;
  LogFile::Environment env;
  env.now = [&] { return now; };
  env.report = [&](std::string_view text) { reports.emplace_back(text); };
  env.localeId = "en_US";
  env.timeZoneId = "UTC";
  const auto path = disk / "app.log";
  LogFile log(path, env);
  const std::string stamp = "[14/Nov/2023 - 22:13:20] ";
  log.append("before");
  fill(disk / "filler");

  // Each a second apart: a reset would leave one backup per second.
  for (int i = 0; i < 3; ++i) {
    log.append(std::string(20'000, 'x'));
    now += std::chrono::seconds(1);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  expect(names == std::vector<std::string>{"app.log", "filler"},
         "files on the full disk: " + std::to_string(names.size()));
  std::string text;
  try {
    text = files::readFile(path);
  } catch (const std::exception& e) {
    text = e.what();
  }
  expect(text == stamp + "before\n", "log on the full disk holds: " + text.substr(0, 80));
  const auto told = std::count_if(reports.begin(), reports.end(), [](const std::string& r) {
    return r.find("dropped until there is space") != std::string::npos;
  });
  expect(told == 1, "full disk told " + std::to_string(told) + " times");
  expect(std::none_of(reports.begin(), reports.end(),
                      [](const std::string& r) { return r.find("reset") != std::string::npos; }),
         "the log was reset");

  std::filesystem::remove(disk / "filler");
  log.append("after");
  try {
    text = files::readFile(path);
  } catch (const std::exception& e) {
    text = e.what();
  }
  expect(text == stamp + "before\n[14/Nov/2023 - 22:13:23] after\n",
         "log once there is space: " + text.substr(0, 120));

  std::string out;
  for (const auto& p : problems) out += p + "\n";
  return out.empty() ? "ok" : out;
}

// A write that fails for lack of space leaves the log as it was: no backup
// per failed write, no piece of the record that did not fit; the log goes on
// in the same file once there is space.
TEST(LogFileSpace, FullDiskKeepsTheFileAndDropsTheLineWithoutLeftovers) {
  test::ScratchFolder scratch;
  const auto disk = scratch / "disk";
  std::filesystem::create_directory(disk);
  int results[2];
  ASSERT_EQ(::pipe2(results, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(results[0]);
    const std::string result = enterPrivateNamespaces() ? fullDiskScenario(disk) : "skip";
    (void)!::write(results[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(results[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  ::close(results[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (result == "skip") GTEST_SKIP() << "no private user and mount namespaces here";
  EXPECT_EQ(result, "ok");
}

}  // namespace
}  // namespace quendix
