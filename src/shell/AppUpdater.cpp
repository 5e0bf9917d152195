#include "shell/AppUpdater.h"

#include <chrono>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/DispatchTimer.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"
#include "platform/updates/VersionCompare.h"
#include "shell/SilentUserDriver.h"

namespace quendix {

std::vector<std::string> AppUpdaterPorts::missing() const {
  return PortCheck()
      .require(defaults, "defaults")
      .require(makeUpdater, "makeUpdater")
      .require(isBusy, "isBusy")
      .require(secondsSinceLastInput, "secondsSinceLastInput")
      .require(showUpdateWindow, "showUpdateWindow")
      .require(showToast, "showToast")
      .missing();
}

namespace {

using namespace std::chrono_literals;

constexpr auto kBusyHold = 10s;
constexpr auto kLaunchGrace = 300s;
constexpr auto kPostponement = 3600s;
constexpr auto kNoticeLength = 8s;
constexpr double kRecentInputSeconds = 120;
constexpr auto kIdlePollInterval = 15s;
constexpr auto kRequiredRetry = 60s;
constexpr auto kUpdatedToastDelay = 2s;

std::string percentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

// The feed address with every "version" query item replaced by one for
// `version` at the end; the other items, their order and any fragment kept.
// Nothing when the text is not an absolute address.
std::optional<std::string> withVersionItem(const std::string& url, const std::string& version) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos || scheme == 0) return std::nullopt;
  std::string rest = url;
  std::string fragment;
  if (const auto hash = rest.find('#'); hash != std::string::npos) {
    fragment = rest.substr(hash);
    rest.resize(hash);
  }
  std::string query;
  if (const auto q = rest.find('?'); q != std::string::npos) {
    query = rest.substr(q + 1);
    rest.resize(q);
  }
  std::vector<std::string> kept;
  std::size_t start = 0;
  while (!query.empty() && start <= query.size()) {
    const auto end = std::min(query.find('&', start), query.size());
    const std::string item = query.substr(start, end - start);
    const std::string name = item.substr(0, item.find('='));
    if (name != "version") kept.push_back(item);
    start = end + 1;
  }
  kept.push_back("version=" + percentEncoded(version));
  std::string out = rest + "?";
  for (std::size_t i = 0; i < kept.size(); ++i) out += (i ? "&" : "") + kept[i];
  return out + fragment;
}

}  // namespace

AppUpdater::AppUpdater(AppUpdaterPorts ports)
    : ports_(std::move(ports)),
      shortVersion_(ports_.shortVersion.empty() ? "?" : ports_.shortVersion),
      buildNumber_(ports_.buildNumber ? *ports_.buildNumber : "0"),
      launchedAt_(Clock::current().now()) {
  const auto stored = ports_.defaults->stringForKey(kRequiredForBuildKey);
  isUpdateRequired.set(stored && ports_.buildNumber && *stored == *ports_.buildNumber);
}

AppUpdater::~AppUpdater() {
  *alive_ = false;
  idlePoll_.reset();
  // The framework may call its driver and delegate until it is gone.
  updater_.reset();
}

SilentUserDriver& AppUpdater::userDriver() {
  if (!userDriver_) userDriver_ = std::make_unique<SilentUserDriver>(*this);
  return *userDriver_;
}

void AppUpdater::start() {
  if (updater_) return;
  std::unique_ptr<Updater> updater;
  try {
    updater = ports_.makeUpdater(ports_.host, userDriver(), *this);
    updater->start();
  } catch (...) {
    const std::string name = updater ? std::string(updater->name()) : "the update framework";
    Logger::error("Updates: " + name +
                  " did not start: " + localizedDescription(std::current_exception()));
    status.set(Status::of(Status::Kind::unavailable));
    isUpdateRequired.set(false);
    return;
  }
  updater->setAutomaticallyChecksForUpdates(true);
  updater->setAutomaticallyDownloadsUpdates(true);
  updater_ = std::move(updater);
  Logger::info("Updates: started (version " + shortVersion_ + ", build " + buildNumber_ + ")");
  if (isUpdateRequired.value())
    Logger::warning("Updates: a newer version is waiting; recording is blocked until it installs");
  updater_->checkForUpdatesInBackground();
  announceUpdateIfNew();
}

void AppUpdater::announceUpdateIfNew() {
  const auto previous = ports_.defaults->stringForKey(kLastRunVersionKey);
  ports_.defaults->set(kLastRunVersionKey, shortVersion_);
  if (!previous || compareVersions(*previous, shortVersion_) >= 0) return;
  Logger::info("Updates: updated from " + *previous + " to " + shortVersion_);
  std::shared_ptr<bool> token;
  after(kUpdatedToastDelay, token, [this] {
    if (ports_.showToast)
      ports_.showToast({"Quendix was updated to " + shortVersion_, UpdateToast::Style::success,
                        std::nullopt, nullptr});
  });
}

bool AppUpdater::allowsRecording() {
  if (!isUpdateRequired.value()) return true;
  Logger::warning("Updates: recording blocked until the update installs");
  showUpdateWindow();
  installsRightAway.set(true);
  pushUpdate();
  return false;
}

void AppUpdater::pushUpdate() {
  if (pendingInstall_) {
    tryPendingInstall();
    return;
  }
  switch (status.value().kind) {
    case Status::Kind::downloading:
    case Status::Kind::checking:
    case Status::Kind::preparing:
    case Status::Kind::installing:
      return;
    default:
      checkNow();
  }
}

void AppUpdater::handleServerRequiresUpdate() {
  if (!updater_) return;
  setRequired(true);
  showUpdateWindow();
  installsRightAway.set(true);
  pushUpdate();
}

void AppUpdater::restartToUpdate() {
  showUpdateWindow();
  if (!updater_) {
    status.set(Status::of(Status::Kind::unavailable));
    return;
  }
  installsRightAway.set(true);
  if (pendingInstall_)
    tryPendingInstall();
  else
    checkNow();
}

void AppUpdater::installNow() {
  lastBusyAt_.reset();
  installsRightAway.set(true);
  tryPendingInstall();
}

void AppUpdater::checkNow() {
  if (retryTimer_) *retryTimer_ = false;
  retryTimer_.reset();
  if (!updater_ || !updater_->canCheckForUpdates()) return;
  status.set(Status::of(Status::Kind::checking));
  updater_->checkForUpdates();
}

void AppUpdater::showUpdateWindow() {
  if (ports_.showUpdateWindow) ports_.showUpdateWindow();
}

void AppUpdater::applicationWillTerminate() {
  if (updater_) updater_->applicationWillTerminate();
}

std::optional<std::string> AppUpdater::feedURL() const {
  if (!ports_.feedURL) return std::nullopt;
  if (ports_.shortVersion.empty()) return ports_.feedURL;
  if (auto rebuilt = withVersionItem(*ports_.feedURL, ports_.shortVersion)) return rebuilt;
  return ports_.feedURL;
}

void AppUpdater::setRequired(bool required) {
  if (!required) {
    ports_.defaults->removeObject(kRequiredForBuildKey);
    isUpdateRequired.set(false);
    return;
  }
  if (isUpdateRequired.value()) return;
  isUpdateRequired.set(true);
  ports_.defaults->set(kRequiredForBuildKey, buildNumber_);
  Logger::warning("Updates: build " + buildNumber_ +
                  " is outdated; recording waits for the update");
}

void AppUpdater::clearRequired() {
  ports_.defaults->removeObject(kRequiredForBuildKey);
  isUpdateRequired.set(false);
  installsRightAway.set(false);
  status.set(Status::of(Status::Kind::upToDate));
}

void AppUpdater::setPendingInstall(std::function<void()> install) {
  pendingInstall_ = std::move(install);
}

void AppUpdater::didFindValidUpdate(const UpdateItem& item) {
  Logger::info("Updates: found " + item.displayVersion + " (build " + item.version + ")" +
               (item.critical ? ", critical" : ""));
  setRequired(!item.informationOnly);
  if (status.value().kind != Status::Kind::downloading) status.set(Status::downloading());
}

void AppUpdater::didNotFindUpdate(const UpdateError&) {
  ports_.defaults->removeObject(kRequiredForBuildKey);
  isUpdateRequired.set(false);
  installsRightAway.set(false);
  if (status.value().kind == Status::Kind::checking) status.set(Status::of(Status::Kind::upToDate));
}

void AppUpdater::didDownloadUpdate(const UpdateItem&) {
  status.set(Status::of(Status::Kind::preparing));
}

bool AppUpdater::willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> install) {
  Logger::info("Updates: " + item.displayVersion + " is ready to install");
  pendingInstall_ = std::move(install);
  tryPendingInstall();
  return true;
}

bool AppUpdater::shouldPostponeRelaunch(const UpdateItem&, std::function<void()> resume) {
  if (!isBusy()) return false;
  pendingInstall_ = std::move(resume);
  tryPendingInstall();
  return true;
}

void AppUpdater::didAbort(const UpdateError& error) {
  fail(error);
}

bool AppUpdater::isBusy() const {
  return ports_.isBusy && ports_.isBusy(installsRightAway.value());
}

void AppUpdater::fail(const UpdateError& error) {
  if (error.domain() == kUpdateErrorDomain &&
      (error.code() == kUpdateErrorNoUpdate || error.code() == kUpdateErrorInstallCancelled))
    return;
  Logger::error("Updates: " + error.domain() + " " + std::to_string(error.code()) + ": " +
                error.errorDescription());
  pendingInstall_ = nullptr;
  if (idlePoll_) {
    idlePoll_->cancel();
    // Not destroyed here: this may run inside the poll's own tick.
    DispatchQueue::main().async([poll = std::shared_ptr<DispatchTimer>(std::move(idlePoll_))] {});
  }
  cancelRestartNotice();
  status.set(Status::failed(error.errorDescription()));
  scheduleRequiredRetry();
}

void AppUpdater::scheduleRequiredRetry() {
  if (!isUpdateRequired.value() || retryTimer_) return;
  after(kRequiredRetry, retryTimer_, [this] {
    retryTimer_.reset();
    checkNow();
  });
}

void AppUpdater::tryPendingInstall() {
  if (!pendingInstall_) return;
  const auto now = Clock::current().now();
  if (isBusy()) lastBusyAt_ = now;
  const bool waiting = status.value().kind == Status::Kind::waitingForIdle;
  if (lastBusyAt_ && now < *lastBusyAt_ + kBusyHold) {
    if (!waiting) Logger::info("Updates: ready; waiting for the recording or upload to finish");
    cancelRestartNotice();
    scheduleIdlePoll();
    return;
  }
  if (installsRightAway.value()) {
    install();
    return;
  }
  if (now < launchedAt_ + kLaunchGrace) {
    if (!waiting) Logger::info("Updates: ready; waiting out the launch grace period");
    scheduleIdlePoll();
    return;
  }
  if (postponedUntil_ && now < *postponedUntil_) {
    scheduleIdlePoll();
    return;
  }
  if (!noticeDeadline_ && ports_.secondsSinceLastInput &&
      ports_.secondsSinceLastInput() < kRecentInputSeconds) {
    showRestartNotice();
    scheduleIdlePoll();
    return;
  }
  if (!noticeDeadline_ || now >= *noticeDeadline_) {
    install();
    return;
  }
  scheduleIdlePoll();
}

void AppUpdater::install() {
  if (idlePoll_) {
    idlePoll_->cancel();
    DispatchQueue::main().async([poll = std::shared_ptr<DispatchTimer>(std::move(idlePoll_))] {});
  }
  cancelRestartNotice();
  auto action = std::exchange(pendingInstall_, nullptr);
  status.set(Status::of(Status::Kind::installing));
  Logger::info("Updates: installing and relaunching");
  action();
}

void AppUpdater::scheduleIdlePoll() {
  status.set(Status::of(Status::Kind::waitingForIdle));
  if (idlePoll_) return;
  idlePoll_ =
      std::make_unique<DispatchTimer>(DispatchQueue::main(), kIdlePollInterval,
                                      Clock::Duration::zero(), [this] { tryPendingInstall(); });
  idlePoll_->start();
}

void AppUpdater::showRestartNotice() {
  Logger::info("Updates: the user is at the computer; restarting in " +
               std::to_string(std::chrono::seconds(kNoticeLength).count()) + " s unless postponed");
  noticeDeadline_ = Clock::current().now() + kNoticeLength;
  if (ports_.showToast) {
    std::weak_ptr<bool> alive = alive_;
    ports_.showToast({"Quendix restarts in a few seconds to install an update.",
                      UpdateToast::Style::neutral, "Later", [this, alive] {
                        if (const auto a = alive.lock(); a && *a) postponeRestart();
                      }});
  }
  after(kNoticeLength, noticeTimer_, [this] { tryPendingInstall(); });
}

void AppUpdater::cancelRestartNotice() {
  if (noticeTimer_) *noticeTimer_ = false;
  noticeTimer_.reset();
  noticeDeadline_.reset();
}

void AppUpdater::postponeRestart() {
  Logger::info("Updates: restart postponed for an hour (still installs on quit)");
  cancelRestartNotice();
  postponedUntil_ = Clock::current().now() + kPostponement;
}

void AppUpdater::after(Clock::Duration delay, std::shared_ptr<bool>& token,
                       std::function<void()> block) {
  token = std::make_shared<bool>(true);
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main().asyncAfter(delay, [alive, armed = token, block = std::move(block)] {
    const auto a = alive.lock();
    if (a && *a && *armed) block();
  });
}

}  // namespace quendix
