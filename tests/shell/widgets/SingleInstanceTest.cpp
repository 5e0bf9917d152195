#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shell/widgets/SingleInstance.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
 protected:
  SingleInstance::Options options() {
    SingleInstance::Options o;
    o.folder = scratch.path() / "links";
    o.answerTimeoutMs = 1000;
    return o;
  }
  // Runs a later launch with `urls` while this process serves its events;
  // answers its exit code and keeps what it printed in `laterOutput`.
  int launchLater(const QStringList& urls) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUENDIX_TEST_LINK_FOLDER",
                       QString::fromStdString(options().folder.string()));
    process.setProcessEnvironment(environment);
    process.start(SHELL_PROBE_PATH, urls);
    EXPECT_TRUE(test::waitUntil(
        [&] {
          QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
          return process.state() == QProcess::NotRunning;
        },
        10s));
    QCoreApplication::processEvents();
    laterOutput = process.readAllStandardOutput().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  test::ScratchFolder scratch;
  test::LogCapture logs;
  std::vector<std::vector<std::string>> received;
  std::string laterOutput;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsLinkToTheFirstAndExitsZero) {
  SingleInstance first(options());
  ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
  first.onURLs = [&](std::vector<std::string> urls) { received.push_back(std::move(urls)); };
  EXPECT_EQ(std::filesystem::status(options().folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  const std::string link = "quendix://new-recording?team_id=t1&token=SECRET";
  EXPECT_EQ(launchLater({QString::fromStdString(link)}), 0);
  EXPECT_TRUE(test::waitUntil([&] {
    QCoreApplication::processEvents();
    return !received.empty();
  }));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], std::vector<std::string>{link});

  // A launch without links is handed over too; links are never logged.
  EXPECT_EQ(launchLater({}), 0);
  EXPECT_TRUE(test::waitUntil([&] {
    QCoreApplication::processEvents();
    return received.size() == 2;
  }));
  EXPECT_TRUE(received[1].empty());
  EXPECT_EQ(logs.count("SECRET"), 0u);
}

TEST_F(SingleInstanceTest, ALinkThatCannotBeSentIsNeitherHandedNorCounted) {
  SingleInstance first(options());
  ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
  first.onURLs = [&](std::vector<std::string> urls) { received.push_back(std::move(urls)); };
  // Links that do not collapse into one another.

  EXPECT_EQ(launchLater({"quendix://auth?n=1", "quendix://auth?n=2\r", "quendix://auth?n=3",
                         "quendix://auth?n=4"}),
            0);
  EXPECT_TRUE(test::waitUntil([&] {
    QCoreApplication::processEvents();
    return received.size() == 3;
  }));
  EXPECT_EQ(received, (std::vector<std::vector<std::string>>{
                          {"quendix://auth?n=1"}, {"quendix://auth?n=3"}, {"quendix://auth?n=4"}}));
  EXPECT_NE(laterOutput.find("Handed 3 link(s)"), std::string::npos) << laterOutput;
}

// Thousands of links in one message, each slow to handle: they are handed
// on one per turn of the event loop, so a launch meanwhile is answered at
// once (its probe waits at most a second for the answer), and its link does
// not wait behind them.
TEST_F(SingleInstanceTest, ALaterLaunchsLinkIsHandledWhileAFloodOfLinksWaits) {
  SingleInstance first(options());
  ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
  first.onURLs = [&](std::vector<std::string> urls) {
    std::this_thread::sleep_for(5ms);
    received.push_back(std::move(urls));
  };

  QStringList many;
  for (int i = 0; i < 5000; ++i) many << QString("quendix://auth?code=flood%1").arg(i);
  ASSERT_EQ(launchLater(many), 0);
  EXPECT_NE(laterOutput.find("Handed 5000 link(s)"), std::string::npos) << laterOutput;

  const std::vector<std::string> later{"quendix://new-recording?team_id=later"};
  QElapsedTimer answered;
  answered.start();
  EXPECT_EQ(launchLater({QString::fromStdString(later.front())}), 0);
  EXPECT_LT(answered.elapsed(), 1000);
  answered.restart();
  EXPECT_TRUE(test::waitUntil(
      [&] {
        QCoreApplication::processEvents();
        return std::find(received.begin(), received.end(), later) != received.end();
      },
      10s));
  EXPECT_LT(answered.elapsed(), 1000) << "the later launch's link waited behind the flood";
  EXPECT_LT(received.size(), 1000u) << "the later launch's link came after the flood";
}

// A flood of "new recording" links is handled as one (each sends requests
// to the service and opens the launcher), however many it holds.
TEST_F(SingleInstanceTest, AFloodOfNewRecordingLinksIsHandledOnce) {
  SingleInstance first(options());
  ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
  first.onURLs = [&](std::vector<std::string> urls) { received.push_back(std::move(urls)); };

  QStringList many;
  for (int i = 0; i < 5000; ++i) many << QString("quendix://new-recording?team_id=t%1").arg(i);
  ASSERT_EQ(launchLater(many), 0);
  const std::vector<std::string> latest{"quendix://new-recording?team_id=t4999"};
  EXPECT_TRUE(test::waitUntil([&] {
    QCoreApplication::processEvents();
    return !received.empty();
  }));
  EXPECT_EQ(received, std::vector<std::vector<std::string>>{latest});
}

TEST_F(SingleInstanceTest, AConnectionFromAnotherUserIsRefused) {
  auto o = options();
  o.expectedUid = ::getuid() + 1;  // this process's own peers count as foreign
  SingleInstance first(o);
  ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
  first.onURLs = [&](std::vector<std::string> urls) { received.push_back(std::move(urls)); };

  EXPECT_EQ(launchLater({"quendix://new-recording"}), 2);  // nobody took it
  QCoreApplication::processEvents();
  EXPECT_TRUE(received.empty());
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplacedAfterAFailedConnect) {
  // A socket file whose listener is gone, as a crash leaves it.
  std::filesystem::create_directories(options().folder);
  const auto path = options().folder / "instance.sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));

  SingleInstance first(options());
  ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
  first.onURLs = [&](std::vector<std::string> urls) { received.push_back(std::move(urls)); };
  EXPECT_EQ(launchLater({"quendix://new-screencast"}), 0);
  EXPECT_TRUE(test::waitUntil([&] {
    QCoreApplication::processEvents();
    return received.size() == 1;
  }));
}

}  // namespace
}  // namespace quendix
