#include "shell/widgets/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

constexpr const char* kSocketName = "instance.sock";
constexpr const char* kLockName = "instance.lock";
// A message is one link per line, ended by an empty line; the answer is
// "ok" and a line feed once the running process has taken them.
constexpr char kAnswer[] = "ok\n";
// A peer that connects and never finishes its message is dropped.
constexpr int kPeerTimeoutMs = 5000;
constexpr int kRetryIntervalMs = 50;

bool sendable(const std::string& url) {
  return url.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(Options{}, parent) {}

SingleInstance::SingleInstance(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::filesystem::path SingleInstance::socketPath() const {
  return folder_ / kSocketName;
}

std::optional<uid_t> SingleInstance::peerUid(int fd) {
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  return credentials.uid;
}

bool SingleInstance::prepareFolder() {
  try {
    folder_ = options_.folder.empty() ? files::appRuntimeDir() : options_.folder;
    files::createDirectories(folder_, 0700);
  } catch (const std::exception& e) {
    Logger::error(std::string("Single instance: no private folder for the link socket: ") +
                  e.what());
    return false;
  }
  // Anyone who could replace this folder could listen in our place.
  struct stat info {};
  if (::lstat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0) {
    Logger::error("Single instance: the link folder is not a private folder of this user");
    return false;
  }
  return true;
}

SingleInstance::Role SingleInstance::start(const std::vector<std::string>& urls) {
  if (!prepareFolder()) return Role::unavailable;
  if (forward(urls, options_.answerTimeoutMs)) return Role::forwarded;
  if (becomePrimary()) return Role::primary;

  // Another process holds the lock: it is starting, or it stopped answering.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < options_.answerTimeoutMs) {
    QThread::msleep(kRetryIntervalMs);
    if (forward(urls, options_.answerTimeoutMs)) return Role::forwarded;
  }
  Logger::warning("Single instance: the running Quendix did not answer; running alone");
  return Role::unavailable;
}

bool SingleInstance::forward(const std::vector<std::string>& urls, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath().string()));
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray message;
  std::size_t handed = 0;
  for (const auto& url : urls) {
    if (!sendable(url)) continue;
    message.append(url.data(), static_cast<qsizetype>(url.size()));
    message.append('\n');
    ++handed;
  }
  message.append('\n');
  if (message.size() > kMaxMessageBytes) {
    Logger::error("Single instance: too many links to hand over");
    return false;
  }
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  QByteArray answer;
  QElapsedTimer waited;
  waited.start();
  while (!answer.endsWith('\n') && waited.elapsed() < timeoutMs) {
    if (!socket.waitForReadyRead(timeoutMs - static_cast<int>(waited.elapsed()))) break;
    answer += socket.readAll();
  }
  if (answer != kAnswer) return false;
  Logger::info("Handed " + std::to_string(handed) + " link(s) to the running Quendix");
  return true;
}

bool SingleInstance::becomePrimary() {
  const auto lockPath = folder_ / kLockName;
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) return false;
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  // The lock is ours and nobody answered: a socket left there is stale.
  const auto path = QString::fromStdString(socketPath().string());
  if (std::filesystem::exists(std::filesystem::symlink_status(socketPath()))) {
    Logger::info("Single instance: removing a stale link socket");
    QLocalServer::removeServer(path);
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
  if (!server_->listen(path)) {
    Logger::error("Single instance: could not listen for links: " +
                  server_->errorString().toStdString());
    delete server_;
    server_ = nullptr;
    // Let a later launch try in our place rather than wait on a lock that
    // nobody serves.
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  return true;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto uid = peerUid(static_cast<int>(socket->socketDescriptor()));
    if (!uid || *uid != options_.expectedUid) {
      Logger::warning("Single instance: refused a link connection from another user (uid " +
                      (uid ? std::to_string(*uid) : std::string("unknown")) + ")");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto buffer = std::make_shared<QByteArray>();
    QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
      *buffer += socket->readAll();
      if (buffer->size() > kMaxMessageBytes) {
        Logger::warning("Single instance: dropped an oversized link message");
        socket->abort();
        return;
      }
      if (!buffer->startsWith('\n') && !buffer->endsWith("\n\n")) return;
      std::vector<std::string> urls;
      for (const auto& line : buffer->split('\n'))
        if (!line.isEmpty()) urls.push_back(line.toStdString());
      buffer->clear();
      socket->write(kAnswer);
      socket->flush();
      socket->disconnectFromServer();
      Logger::info("Received " + std::to_string(urls.size()) + " link(s) from a later launch");
      take(std::move(urls));
    });
  }
}

void SingleInstance::take(std::vector<std::string> urls) {
  if (const auto dropped = inbox_.take(std::move(urls)); dropped > 0) {
    Logger::warning("Single instance: dropped " + std::to_string(dropped) + " link(s) beyond the " +
                    std::to_string(kMaxWaitingLinks) + " waiting to be handled");
  }
  if (handOn_ == nullptr) {
    handOn_ = new QTimer(this);
    handOn_->setInterval(0);
    QObject::connect(handOn_, &QTimer::timeout, this, [this] { handOnNext(); });
  }
  if (!handing_ && !handOn_->isActive() && !inbox_.empty()) handOn_->start();
}

void SingleInstance::handOnNext() {
  // Paused while a link is handled: a dialog's event loop inside `onURLs`
  // must not start on the next link.
  handOn_->stop();
  auto urls = inbox_.next();
  if (!urls) return;
  handing_ = true;
  if (onURLs) onURLs(std::move(*urls));
  inbox_.finished();
  handing_ = false;
  if (!inbox_.empty()) handOn_->start();
}

}  // namespace quendix
