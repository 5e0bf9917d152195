#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/updates/Updater.h"
#include "platform/updates/linux/UpdateInstall.h"
#include "platform/updates/linux/UpdateVerification.h"

namespace quendix {

class DispatchQueue;
class DispatchTimer;

struct LinuxUpdaterOptions {
  // The key the feed must be signed with; the build's pinned key when absent.
  std::optional<UpdatePublicKey> publicKey;
  // No archive larger than this is fetched.
  std::uint64_t maxArchiveBytes = std::uint64_t{512} << 20;
  // No archive unpacks to files larger than this in sum.
  std::uint64_t maxUnpackedBytes = std::uint64_t{1} << 30;
  // Where archives are downloaded; the program's cache folder when empty.
  std::filesystem::path downloadFolder;
  // Asks the program to quit; its quit decision then calls
  // applicationWillTerminate(). Without it a ready update waits for the
  // next quit.
  std::function<void()> requestQuit;
  // Between automatic checks.
  std::chrono::seconds checkInterval{std::chrono::hours(6)};
};

// The update framework on Linux. Fetches the feed over https (plain http
// only to loopback in a developer build) with this version's query item,
// checks its detached Ed25519 signature ("<feed path>.sig", base64) against
// the pinned key before reading it, picks the newest version above ours,
// downloads its archive within the size the signed feed gives, checks
// length and SHA-256, unpacks it into a new version folder of the user's
// install folder and checks the version it holds. The quit decision
// switches "current" to it by an atomic rename and, when the install was
// asked for, replaces the process with the new program. Nothing downloaded
// runs before that, no script ever, and nothing asks for privileges.
// Network and disk work run on a queue of its own; callbacks on main.
class LinuxUpdater final : public Updater {
 public:
  LinuxUpdater(UpdateHost host, UpdateUserDriver& driver, UpdaterDelegate& delegate,
               LinuxUpdaterOptions options = {});
  ~LinuxUpdater() override;

  // The key set by the build (QUENDIX_UPDATE_PUBLIC_KEY); none when unset.
  static std::optional<UpdatePublicKey> pinnedPublicKey();
  // The feed address set by the build (QUENDIX_UPDATE_FEED_URL); none when
  // unset.
  static std::optional<std::string> feedURLOfThisBuild();

  void start() override;
  void setAutomaticallyChecksForUpdates(bool on) override;
  void setAutomaticallyDownloadsUpdates(bool on) override;
  void checkForUpdatesInBackground() override;
  bool canCheckForUpdates() const override;
  void checkForUpdates() override;
  void applicationWillTerminate() override;
  std::string_view name() const override { return "the update framework"; }

 private:
  void check(bool userInitiated);
  void found(const UpdateItem& item, bool userInitiated);
  void download(const UpdateItem& item);
  void ready(const UpdateItem& item);
  void installAndRelaunch();
  void abort(const UpdateError& error);
  void noUpdate(bool userInitiated);

  UpdateHost host_;
  UpdateUserDriver& driver_;
  UpdaterDelegate& delegate_;
  LinuxUpdaterOptions options_;
  std::optional<InstallLayout> layout_;
  bool automaticChecks_ = false;
  bool automaticDownloads_ = false;
  bool inProgress_ = false;
  std::optional<UpdateItem> ready_;
  bool relaunch_ = false;
  bool switched_ = false;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::unique_ptr<DispatchQueue> worker_;
  std::unique_ptr<DispatchTimer> schedule_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quendix
