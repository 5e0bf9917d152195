#include "platform/updates/linux/LinuxUpdater.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/DispatchTimer.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "platform/http/AddressPolicy.h"
#include "platform/updates/linux/UpdateFeed.h"

#ifndef QUENDIX_UPDATE_PUBLIC_KEY
#define QUENDIX_UPDATE_PUBLIC_KEY ""
#endif
#ifndef QUENDIX_UPDATE_FEED_URL
#define QUENDIX_UPDATE_FEED_URL ""
#endif

namespace quendix {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxFeedBytes = 1 << 20;
constexpr std::uint64_t kProgressStep = 64 << 10;

// Receives a transfer's bytes; false stops it.
using Sink = std::function<bool(const char* data, std::size_t size)>;

struct Transfer {
  Sink sink;
  const std::atomic<bool>* cancelled = nullptr;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->cancelled && transfer->cancelled->load()) return 0;
  return transfer->sink(data, size * count) ? size * count : 0;
}

// Fetches `url` into `sink`. Throws UpdateError with `code`.
void fetch(const std::string& url, int code, const Sink& sink,
           const std::atomic<bool>* cancelled = nullptr) {
  const auto policy = AddressPolicy::ofThisBuild();
  if (!policy.allows(url))
    throw UpdateError(code, "Updates are only fetched over a secure connection.");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) throw UpdateError(code, "The update could not be fetched.");
  Transfer transfer{sink, cancelled};
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* h = handle.get();
  const bool plainHttp = url.starts_with("http://");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, plainHttp ? "http" : "https");
  // A mirror may redirect; only to https, and what arrives is checked
  // against the signed feed anyway.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  const CURLcode result = curl_easy_perform(h);
  if (cancelled && cancelled->load())
    throw UpdateError(kUpdateErrorInstallCancelled, "The update was cancelled.");
  if (result != CURLE_OK) {
    const std::string why = errorText[0] ? errorText : curl_easy_strerror(result);
    throw UpdateError(code, "The update could not be fetched: " + why);
  }
}

std::string fetchSmall(const std::string& url, int code) {
  std::string bytes;
  bool tooLarge = false;
  try {
    fetch(url, code, [&](const char* data, std::size_t size) {
      if (bytes.size() + size > kMaxFeedBytes) {
        tooLarge = true;
        return false;
      }
      bytes.append(data, size);
      return true;
    });
  } catch (const UpdateError&) {
    if (tooLarge) throw UpdateError(code, "The update feed is too large.");
    throw;
  }
  return bytes;
}

// The signature's address: the feed's path followed by ".sig", with the
// feed's query.
std::string signatureUrlOf(const std::string& feed) {
  const auto end = feed.find_first_of("?#");
  if (end == std::string::npos) return feed + ".sig";
  return feed.substr(0, end) + ".sig" + feed.substr(end);
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Fetches the feed and its signature, checks the signature, then reads it.
std::vector<UpdateItem> fetchSignedFeed(const std::string& feedUrl, const UpdatePublicKey& key) {
  const std::string feed = fetchSmall(feedUrl, kUpdateErrorFeed);
  const std::string signatureText = fetchSmall(signatureUrlOf(feedUrl), kUpdateErrorSignature);
  const auto signature = json::base64Decode(trimmed(signatureText));
  if (!signature ||
      !verifyUpdateSignature(
          key, feed,
          std::string_view(reinterpret_cast<const char*>(signature->data()), signature->size())))
    throw UpdateError(kUpdateErrorSignature, "The update feed's signature is not valid.");
  return parseUpdateFeed(feed);
}

// Downloads the archive to `file`, holding it to the signed length and
// checksum.
void downloadArchive(const UpdateItem& item, const fs::path& file, std::uint64_t maxBytes,
                     const std::atomic<bool>& cancelled,
                     const std::function<void(std::uint64_t)>& progress) {
  if (item.length > maxBytes) throw UpdateError(kUpdateErrorDownload, "The update is too large.");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw UpdateError(kUpdateErrorDownload, "The update could not be stored.");
  std::uint64_t received = 0;
  std::uint64_t unreported = 0;
  bool tooLong = false;
  try {
    fetch(
        item.archiveUrl, kUpdateErrorDownload,
        [&](const char* data, std::size_t size) {
          if (received + size > item.length) {
            tooLong = true;
            return false;
          }
          out.write(data, static_cast<std::streamsize>(size));
          received += size;
          unreported += size;
          if (unreported >= kProgressStep) progress(std::exchange(unreported, 0));
          return static_cast<bool>(out);
        },
        &cancelled);
  } catch (const UpdateError& e) {
    if (tooLong)
      throw UpdateError(kUpdateErrorDownload, "The update download is longer than announced.");
    throw;
  }
  if (unreported > 0) progress(unreported);
  out.close();
  if (!out) throw UpdateError(kUpdateErrorDownload, "The update could not be stored.");
  if (received != item.length)
    throw UpdateError(kUpdateErrorDownload, "The update download was cut short.");
  if (sha256OfFile(file) != item.sha256)
    throw UpdateError(kUpdateErrorSignature,
                      "The downloaded update does not match its signed checksum.");
}

template <typename F>
void onMain(const std::shared_ptr<bool>& alive, F block) {
  DispatchQueue::main().async([weak = std::weak_ptr<bool>(alive), block = std::move(block)] {
    if (const auto a = weak.lock(); a && *a) block();
  });
}

}  // namespace

LinuxUpdater::LinuxUpdater(UpdateHost host, UpdateUserDriver& driver, UpdaterDelegate& delegate,
                           LinuxUpdaterOptions options)
    : host_(std::move(host)),
      driver_(driver),
      delegate_(delegate),
      options_(std::move(options)),
      worker_(std::make_unique<DispatchQueue>("com.quendix.updates")) {
  if (!options_.publicKey) options_.publicKey = pinnedPublicKey();
  if (options_.downloadFolder.empty()) options_.downloadFolder = files::appCacheDir() / "updates";
}

LinuxUpdater::~LinuxUpdater() {
  *alive_ = false;
  if (cancelled_) cancelled_->store(true);
}

std::optional<UpdatePublicKey> LinuxUpdater::pinnedPublicKey() {
  return updatePublicKeyFromHex(QUENDIX_UPDATE_PUBLIC_KEY);
}

std::optional<std::string> LinuxUpdater::feedURLOfThisBuild() {
  const std::string url = QUENDIX_UPDATE_FEED_URL;
  if (url.empty()) return std::nullopt;
  return url;
}

void LinuxUpdater::start() {
  if (!options_.publicKey)
    throw UpdateError(kUpdateErrorNotInstallable, "This build has no key to check updates with.");
  layout_ = installLayoutOf(host_.program);
  // Queued before any download of this run, so every archive there is one a
  // run before left behind.
  worker_->async([layout = *layout_, folder = options_.downloadFolder] {
    removeOldVersions(layout);
    removeAbandonedDownloads(folder);
  });
}

void LinuxUpdater::setAutomaticallyChecksForUpdates(bool on) {
  automaticChecks_ = on;
  if (!on) {
    schedule_.reset();
    return;
  }
  if (schedule_) return;
  schedule_ = std::make_unique<DispatchTimer>(DispatchQueue::main(), options_.checkInterval,
                                              std::chrono::minutes(1),
                                              [this] { checkForUpdatesInBackground(); });
  schedule_->start();
}

void LinuxUpdater::setAutomaticallyDownloadsUpdates(bool on) {
  automaticDownloads_ = on;
}

void LinuxUpdater::checkForUpdatesInBackground() {
  check(false);
}

bool LinuxUpdater::canCheckForUpdates() const {
  return layout_ && !inProgress_ && !ready_;
}

void LinuxUpdater::checkForUpdates() {
  check(true);
}

void LinuxUpdater::check(bool userInitiated) {
  if (!canCheckForUpdates()) return;
  const auto feed = delegate_.feedURLString();
  if (!feed) {
    abort(UpdateError(kUpdateErrorFeed, "No update feed is set."));
    return;
  }
  inProgress_ = true;
  if (userInitiated) driver_.showUserInitiatedUpdateCheck([] {});
  worker_->async([alive = alive_, self = this, url = *feed, key = *options_.publicKey,
                  current = host_.version, userInitiated] {
    try {
      const auto newest = newestUpdateAbove(fetchSignedFeed(url, key), current);
      onMain(alive, [self, newest, userInitiated] {
        if (newest)
          self->found(*newest, userInitiated);
        else
          self->noUpdate(userInitiated);
      });
    } catch (const UpdateError& e) {
      onMain(alive, [self, e] { self->abort(e); });
    } catch (const std::exception& e) {
      onMain(alive, [self, text = std::string(e.what())] {
        self->abort(UpdateError(kUpdateErrorFeed, text));
      });
    }
  });
}

void LinuxUpdater::noUpdate(bool userInitiated) {
  inProgress_ = false;
  const UpdateError none(kUpdateErrorNoUpdate, "You’re up to date.");
  delegate_.didNotFindUpdate(none);
  if (userInitiated) driver_.showUpdateNotFound(none, [] {});
  delegate_.didAbort(none);
}

void LinuxUpdater::found(const UpdateItem& item, bool userInitiated) {
  delegate_.didFindValidUpdate(item);
  std::weak_ptr<bool> alive = alive_;
  driver_.showUpdateFound(item, userInitiated, [this, alive, item](UpdateChoice choice) {
    const auto a = alive.lock();
    if (!a || !*a) return;
    if (choice == UpdateChoice::install && !item.informationOnly)
      download(item);
    else
      inProgress_ = false;
  });
}

void LinuxUpdater::download(const UpdateItem& item) {
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
  driver_.showDownloadInitiated([cancelled = cancelled_] { cancelled->store(true); });
  driver_.showDownloadDidReceiveExpectedContentLength(item.length);
  worker_->async([alive = alive_, self = this, item, layout = *layout_,
                  folder = options_.downloadFolder, maxBytes = options_.maxArchiveBytes,
                  maxUnpacked = options_.maxUnpackedBytes, cancelled = cancelled_] {
    const fs::path file = folder / (item.version + ".archive");
    try {
      files::createDirectories(folder);
      downloadArchive(item, file, maxBytes, *cancelled, [&](std::uint64_t bytes) {
        onMain(alive, [self, bytes] { self->driver_.showDownloadDidReceiveData(bytes); });
      });
      onMain(alive, [self] { self->driver_.showDownloadDidStartExtractingUpdate(); });
      unpackUpdate(layout, file, item.version, maxUnpacked);
      std::error_code ignored;
      fs::remove(file, ignored);
      onMain(alive, [self, item] { self->ready(item); });
    } catch (const std::exception& e) {
      std::error_code ignored;
      fs::remove(file, ignored);
      const auto* update = dynamic_cast<const UpdateError*>(&e);
      const UpdateError error = update ? *update : UpdateError(kUpdateErrorDownload, e.what());
      onMain(alive, [self, error] { self->abort(error); });
    }
  });
}

void LinuxUpdater::ready(const UpdateItem& item) {
  inProgress_ = false;
  ready_ = item;
  delegate_.didDownloadUpdate(item);
  std::weak_ptr<bool> alive = alive_;
  auto install = [this, alive] {
    if (const auto a = alive.lock(); a && *a) installAndRelaunch();
  };
  if (!delegate_.willInstallUpdateOnQuit(item, install)) {
    driver_.showReadyToInstallAndRelaunch([install](UpdateChoice choice) {
      if (choice == UpdateChoice::install) install();
    });
  }
}

void LinuxUpdater::installAndRelaunch() {
  if (!ready_ || relaunch_) return;
  std::weak_ptr<bool> alive = alive_;
  auto proceed = [this, alive] {
    const auto a = alive.lock();
    if (!a || !*a || relaunch_) return;
    relaunch_ = true;
    driver_.showInstallingUpdate(false, [] {});
    if (options_.requestQuit) options_.requestQuit();
  };
  if (delegate_.shouldPostponeRelaunch(*ready_, proceed)) return;
  proceed();
}

void LinuxUpdater::applicationWillTerminate() {
  if (!ready_ || !layout_ || switched_) return;
  try {
    switchToVersion(*layout_, ready_->version);
  } catch (const UpdateError& e) {
    delegate_.didAbort(e);
    return;
  }
  switched_ = true;
  if (!relaunch_) return;
  const std::string program = layout_->programOf(ready_->version).string();
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  std::fflush(nullptr);
  ::execv(program.c_str(), argv);
  delegate_.didAbort(UpdateError(kUpdateErrorInstall, "The new version could not be started."));
}

void LinuxUpdater::abort(const UpdateError& error) {
  inProgress_ = false;
  driver_.showUpdaterError(error, [] {});
  delegate_.didAbort(error);
}

}  // namespace quendix
