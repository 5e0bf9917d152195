#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <chrono>
#include <memory>
#include <thread>

#include "settings/widgets/DesktopFileReveal.h"
#include "support/LogCapture.h"

// Revealing files through a file manager of the test's own on the private
// session bus of the test environment.
namespace quendix::settings {
namespace {

namespace fs = std::filesystem;

// org.freedesktop.FileManager1 as far as ShowItems goes.
class FakeFileManager final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QStringLiteral("ShowItems")) return false;
    calls.push_back(message.arguments().value(0).toStringList());
    connection.send(message.createReply());
    return true;
  }
  std::vector<QStringList> calls;
};

bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

TEST(DesktopFileReveal, AsksTheFileManagerAndOpensTheFoldersWhenNoneAnswers) {
  test::LogCapture log;
  int argc = 1;
  char name[] = "settings_reveal_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs the test environment's bus";

  std::vector<fs::path> opened, notOpened;
  // The desktop's opener answers at once: it finds nothing to open a folder with.
  DesktopFileReveal reveal([&](const fs::path& folder, std::function<void(bool)> done) {
    opened.push_back(folder);
    done(false);
  });
  const auto sayNotOpened = [&](const fs::path& folder) { notOpened.push_back(folder); };

  auto server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
  FakeFileManager manager;
  ASSERT_TRUE(
      server.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
  ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.FileManager1")));

  reveal.reveal({"/data/recordings/one", "/data/recordings/two words"}, sayNotOpened);
  ASSERT_TRUE(pumpUntil([&] { return !manager.calls.empty(); }));
  EXPECT_EQ(manager.calls[0], (QStringList{QStringLiteral("file:///data/recordings/one"),
                                           QStringLiteral("file:///data/recordings/two%20words")}));
  pumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(notOpened.empty());

  server.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
  server.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
  QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
  reveal.reveal({"/data/dev/app.log", "/data/dev/app.log.1"}, sayNotOpened);
  ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<fs::path>{"/data/dev"});
  EXPECT_EQ(notOpened, std::vector<fs::path>{"/data/dev"}) << "said once, naming the folder";
}

}  // namespace
}  // namespace quendix::settings
