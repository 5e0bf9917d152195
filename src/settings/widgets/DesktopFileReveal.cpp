#include "settings/widgets/DesktopFileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <set>

#include "logging/Logger.h"
#include "platform/system_info/UrlOpener.h"

namespace quendix::settings {

DesktopFileReveal::DesktopFileReveal(Required<OpenFolder> openFolder)
    : openFolder_(openFolder.get()) {}

DesktopFileReveal::DesktopFileReveal(std::shared_ptr<UrlOpener> urls)
    : DesktopFileReveal(
          OpenFolder([urls = Required<std::shared_ptr<UrlOpener>>(std::move(urls))](
                         const std::filesystem::path& folder, std::function<void(bool)> done) {
            urls.get()->openFolder(folder, std::move(done));
          })) {}

void DesktopFileReveal::reveal(const std::vector<std::filesystem::path>& items,
                               NotOpened notOpened) {
  if (items.empty()) return;
  QStringList uris;
  for (const auto& item : items) {
    uris << QUrl::fromLocalFile(QString::fromStdString(item.string())).toString(QUrl::FullyEncoded);
  }
  const auto fallback = [open = openFolder_, items, notOpened] {
    std::set<std::filesystem::path> folders;
    for (const auto& item : items) {
      const auto folder = item.parent_path();
      if (!folders.insert(folder).second) continue;
      open(folder, [folder, notOpened](bool opened) {
        if (opened) return;
        Logger::warning("The desktop opened no file manager for " + folder.string());
        if (notOpened) notOpened(folder);
      });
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
