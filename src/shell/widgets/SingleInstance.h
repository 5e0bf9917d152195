#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/LinkInbox.h"

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace quendix {

// One program per user. The first process listens on a local socket in a
// private (0700) folder of the user's runtime directory and takes links
// from the processes started after it; a later process hands its links
// over and ends. Only peers of the same user are heard (the kernel's peer
// credentials); links are never logged.
//
//   SingleInstance instance;
//   if (instance.start(urls) == SingleInstance::Role::forwarded) return 0;
//   instance.onURLs = [&](auto urls) { handler.processURLs(urls); };
//
// Main thread only; `onURLs` runs from Qt's event loop.
class SingleInstance final : public QObject {
 public:
  enum class Role {
    primary,     // this process listens
    forwarded,   // the running process took the links: end this one
    unavailable  // neither (no private folder, or no answer): run alone
  };

  struct Options {
    // Holds the socket and the lock; created 0700. Empty: the program's
    // runtime folder.
    std::filesystem::path folder;
    // Whose connections are heard.
    uid_t expectedUid = ::getuid();
    // How long a later process waits for the running one to answer, and
    // for one that is still starting to begin listening.
    int answerTimeoutMs = 3000;
  };

  explicit SingleInstance(QObject* parent = nullptr);
  explicit SingleInstance(Options options, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Hands `urls` to the running process, or becomes the one that runs.
  // Blocks up to `answerTimeoutMs` when another process is starting.
  Role start(const std::vector<std::string>& urls);

  // Primary only: the links of the later processes, one link a call, each
  // on a turn of the event loop of its own, so that a message of thousands
  // of links leaves the program and this socket answering between them; an
  // empty list for a launch without links. A launch's links keep their
  // order; launches take turns and links asking for the same thing collapse
  // (LinkInbox), so a flood never holds back a later launch's link.
  std::function<void(std::vector<std::string> urls)> onURLs;

  std::filesystem::path socketPath() const;
  // The user id of the peer of a connected local socket.
  static std::optional<uid_t> peerUid(int fd);

  // A later process's links: at most this many bytes in all.
  static constexpr qint64 kMaxMessageBytes = 1 << 20;
  // Links taken but not yet handed on: at most this many (several minutes
  // of handling); those beyond are dropped.
  static constexpr std::size_t kMaxWaitingLinks = 10000;

 private:
  bool prepareFolder();
  bool forward(const std::vector<std::string>& urls, int timeoutMs);
  bool becomePrimary();
  void accept();
  void take(std::vector<std::string> urls);
  void handOnNext();

  Options options_;
  std::filesystem::path folder_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  LinkInbox inbox_{kMaxWaitingLinks};
  QTimer* handOn_ = nullptr;
  bool handing_ = false;
};

}  // namespace quendix
