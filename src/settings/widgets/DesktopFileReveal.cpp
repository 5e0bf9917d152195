#include "settings/widgets/DesktopFileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>
#include <set>

#include "logging/Logger.h"

namespace quendix::settings {

DesktopFileReveal::DesktopFileReveal(std::function<void(const std::filesystem::path&)> openFolder)
    : openFolder_(std::move(openFolder)) {
  if (!openFolder_) {
    openFolder_ = [](const std::filesystem::path& folder) {
      QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    };
  }
}

void DesktopFileReveal::reveal(const std::vector<std::filesystem::path>& items) {
  if (items.empty()) return;
  QStringList uris;
  for (const auto& item : items) {
    uris << QUrl::fromLocalFile(QString::fromStdString(item.string())).toString(QUrl::FullyEncoded);
  }
  const auto fallback = [open = openFolder_, items] {
    std::set<std::filesystem::path> folders;
    for (const auto& item : items) {
      const auto folder = item.parent_path();
      if (folders.insert(folder).second) open(folder);
    }
  };
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    fallback();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                   [fallback](QDBusPendingCallWatcher* finished) {
                     QDBusPendingReply<> reply = *finished;
                     if (reply.isError()) {
                       Logger::warning("No file manager showed the items (" +
                                       reply.error().message().toStdString() +
                                       "); opening their folders");
                       fallback();
                     }
                     finished->deleteLater();
                   });
}

}  // namespace quendix::settings
