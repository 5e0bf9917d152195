#include "platform/http/linux/CurlHttpSession.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Task.h"
#include "platform/http/AddressPolicy.h"
#include "platform/http/ConnectivityMonitor.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/linux/CurlFailureMapping.h"
#include "platform/http/linux/CurlHandles.h"

namespace quendix {

namespace curl {

void ensureGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace curl

namespace {

using TimePoint = Clock::TimePoint;

// Session time-outs are about the real network, which libcurl drives on
// real time; a virtual clock installed by a unit test must not stretch or
// shrink them.
TimePoint realNow() {
  return Clock::system().now();
}

// How long the session's thread sleeps at most when nothing is due: long,
// since new work and socket activity wake it anyway.
constexpr std::chrono::milliseconds kIdlePollCap{std::chrono::seconds(30)};

std::optional<HttpFailure> checkAddress(const std::string& text, std::string& hostOut) {
  const auto url = HttpUrl::parse(text);
  if (!url) return HttpFailure::make(HttpFailure::Kind::badURL, "not an absolute web address");
  hostOut = url->host;
  if (AddressPolicy::ofThisBuild().allows(*url)) return std::nullopt;
  return HttpFailure::make(HttpFailure::Kind::badURL, "only https addresses are allowed");
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

struct CurlSessionEngine;

// One request from `send` to its completion. Everything but `cancel` and
// the fields set before the hand-over is touched on the session's thread
// only.
struct CurlTransfer : HttpTaskHandle::Target, std::enable_shared_from_this<CurlTransfer> {
  std::weak_ptr<CurlSessionEngine> engine;
  HttpRequest request;
  HttpCompletion completion;
  HttpProgress progress;
  DispatchQueue* queue = nullptr;
  TimePoint resourceDeadline{};

  // Session thread only. The easy handle is declared last so that it goes
  // before the header list, form and file it uses.
  std::string host;
  curl::SlistPtr headerList;
  curl::MimePtr mime;
  curl::FileDescriptor file;
  std::uint64_t fileOffset = 0;  // where the body starts in the file
  std::uint64_t fileSent = 0;    // bytes of the body read so far
  curl_off_t uploadSize = -1;
  curl::EasyPtr easy;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HttpHeaders responseHeaders;
  std::string body;
  std::optional<TimePoint> lastActivity;
  curl_off_t lastUp = -1;
  curl_off_t lastDown = -1;
  curl_off_t lastReportedUp = -1;
  bool fileReadFailed = false;
  bool redirectRefused = false;
  bool resendRefused = false;
  // The redirect count at the last send, -1 before the first: a second
  // send at the same count is libcurl sending the request again by itself.
  long sentAtRedirect = -1;
  bool inMulti = false;
  bool finished = false;

  void cancel() override;

  void touch() { lastActivity = realNow(); }
};

// A session given no connectivity watches nothing: every host counts as
// reachable and nothing wakes it.
class UnwatchedNetwork final : public ConnectivityMonitor {
 public:
  bool canReach(std::string_view) const override { return true; }
  int wakeFd() const override { return -1; }
  void drain() override {}
};

struct CurlSessionEngine {
  struct Command {
    enum class Kind { begin, cancel } kind;
    std::shared_ptr<CurlTransfer> transfer;
  };

  HttpSessionConfiguration config;
  std::shared_ptr<ConnectivityMonitor> monitor;
  curl::MultiPtr multi;

  std::mutex inboxMutex;
  std::vector<Command> inbox;  // guarded by inboxMutex
  bool stopped = false;        // guarded by inboxMutex

  // Session thread only.
  std::map<CURL*, std::shared_ptr<CurlTransfer>> active;
  std::vector<std::shared_ptr<CurlTransfer>> waiting;

  std::optional<Task<>> loop;

  explicit CurlSessionEngine(HttpSessionConfiguration configuration)
      : config(std::move(configuration)) {
    curl::ensureGlobalInit();
    monitor = config.connectivity ? config.connectivity : std::make_shared<UnwatchedNetwork>();
    multi.reset(curl_multi_init());
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS,
                      static_cast<long>(config.maxConnectionsPerHost));
    curl_multi_setopt(multi.get(), CURLMOPT_PIPELINING,
                      config.multiplexing ? CURLPIPE_MULTIPLEX : CURLPIPE_NOTHING);
  }

  // The loop refers to the engine by plain pointer: the session joins it in
  // `shutdown` before letting go of the engine, and a shared owner here
  // would keep the engine alive through its own task.
  void startLoop() {
    loop = Task<>::detached([this](std::stop_token stop) { run(stop); });
  }

  // Any thread. Returns false once the session is shutting down.
  bool post(Command command) {
    {
      std::lock_guard lock(inboxMutex);
      if (stopped) return false;
      inbox.push_back(std::move(command));
    }
    curl_multi_wakeup(multi.get());
    return true;
  }

  void shutdown() {
    {
      std::lock_guard lock(inboxMutex);
      stopped = true;
    }
    if (loop) {
      loop->cancel();
      curl_multi_wakeup(multi.get());
      loop->value();
    }
  }

  void run(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      drainInbox();
      int running = 0;
      curl_multi_perform(multi.get(), &running);
      collectFinished();
      checkDeadlines(realNow());

      curl_waitfd extra{};
      unsigned extraCount = 0;
      if (monitor->wakeFd() >= 0) {
        extra.fd = monitor->wakeFd();
        extra.events = CURL_WAIT_POLLIN;
        extraCount = 1;
      }
      curl_multi_poll(multi.get(), extraCount ? &extra : nullptr, extraCount, waitMilliseconds(),
                      nullptr);
      if (extraCount && (extra.revents & CURL_WAIT_POLLIN)) {
        monitor->drain();
        resumeWaiting();
      }
    }
    // Leaving: everything still known to the session ends as cancelled.
    std::vector<Command> left;
    {
      std::lock_guard lock(inboxMutex);
      left.swap(inbox);
    }
    for (auto& command : left) finish(command.transfer, cancelledFailure());
    while (!active.empty()) finish(active.begin()->second, cancelledFailure());
    while (!waiting.empty()) finish(waiting.front(), cancelledFailure());
  }

  static HttpFailure cancelledFailure() { return HttpFailure::make(HttpFailure::Kind::cancelled); }

  void drainInbox() {
    std::vector<Command> commands;
    {
      std::lock_guard lock(inboxMutex);
      commands.swap(inbox);
    }
    for (auto& command : commands) {
      if (command.kind == Command::Kind::begin) {
        begin(command.transfer);
      } else {
        finish(command.transfer, cancelledFailure());
      }
    }
  }

  void begin(const std::shared_ptr<CurlTransfer>& t) {
    if (t->finished) return;
    if (auto refused = checkAddress(t->request.url, t->host)) {
      finish(t, *refused);
      return;
    }
    if (config.waitsForConnectivity && !monitor->canReach(t->host)) {
      waiting.push_back(t);
      return;
    }
    startTransfer(t);
  }

  void resumeWaiting() {
    auto held = std::move(waiting);
    waiting.clear();
    for (auto& t : held) {
      if (monitor->canReach(t->host)) {
        startTransfer(t);
      } else {
        waiting.push_back(t);
      }
    }
  }

  void startTransfer(const std::shared_ptr<CurlTransfer>& t) {
    if (auto failure = prepare(*t)) {
      finish(t, *failure);
      return;
    }
    if (curl_multi_add_handle(multi.get(), t->easy.get()) != CURLM_OK) {
      finish(t, HttpFailure::make(HttpFailure::Kind::other, "the transfer could not be started"));
      return;
    }
    t->inMulti = true;
    active[t->easy.get()] = t;
  }

  // Builds a fresh easy handle for `t` from its request. Returns a failure
  // when the request cannot be sent at all.
  std::optional<HttpFailure> prepare(CurlTransfer& t) {
    t.easy.reset();
    t.headerList.reset();
    t.mime.reset();
    t.file.reset();
    t.responseHeaders = {};
    t.body.clear();
    t.lastActivity.reset();
    t.lastUp = t.lastDown = t.lastReportedUp = -1;
    t.fileOffset = t.fileSent = 0;
    t.fileReadFailed = false;
    t.redirectRefused = false;
    t.resendRefused = false;
    t.sentAtRedirect = -1;
    t.errorBuffer[0] = '\0';

    t.easy.reset(curl_easy_init());
    if (!t.easy) return HttpFailure::make(HttpFailure::Kind::other, "out of memory");
    CURL* h = t.easy.get();
    const HttpRequest& r = t.request;
    const std::string method(httpMethodName(r.method));
    // The protocols libcurl may use at all; the policy decides per host.
    const bool plainHttp = AddressPolicy::ofThisBuild().allowsLoopbackHttp;

    curl_easy_setopt(h, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, plainHttp ? "http,https" : "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, plainHttp ? "http,https" : "https");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlSessionEngine::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlSessionEngine::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlSessionEngine::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &CurlSessionEngine::onOpenSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &CurlSessionEngine::onSocket);
    curl_easy_setopt(h, CURLOPT_SOCKOPTDATA, &t);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &CurlSessionEngine::onPrereq);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);

    // Body.
    if (const auto* bytes = std::get_if<std::string>(&r.body)) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes->size()));
      curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, bytes->data());
      t.uploadSize = static_cast<curl_off_t>(bytes->size());
      if (r.method != HttpMethod::post) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (const auto* fileBody = std::get_if<FileBody>(&r.body)) {
      t.file.reset(::open(fileBody->path.c_str(), O_RDONLY | O_CLOEXEC));
      struct stat info {};
      if (!t.file || ::fstat(t.file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return HttpFailure::make(HttpFailure::Kind::fileUnreadable);
      }
      const auto fileSize = static_cast<std::uint64_t>(info.st_size);
      if (fileBody->offset > fileSize ||
          fileBody->length.value_or(0) > fileSize - fileBody->offset) {
        return HttpFailure::make(HttpFailure::Kind::fileUnreadable,
                                 "the file is shorter than the range to send");
      }
      t.fileOffset = fileBody->offset;
      t.uploadSize =
          static_cast<curl_off_t>(fileBody->length.value_or(fileSize - fileBody->offset));
      curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(h, CURLOPT_READFUNCTION, &CurlSessionEngine::onRead);
      curl_easy_setopt(h, CURLOPT_READDATA, &t);
      curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &CurlSessionEngine::onSeek);
      curl_easy_setopt(h, CURLOPT_SEEKDATA, &t);
      curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, t.uploadSize);
      if (r.method != HttpMethod::put) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (const auto* form = std::get_if<MultipartForm>(&r.body)) {
      t.mime.reset(curl_mime_init(h));
      for (const auto& part : form->parts) {
        curl_mimepart* p = curl_mime_addpart(t.mime.get());
        curl_mime_name(p, part.name.c_str());
        curl_mime_data(p, part.data.data(), part.data.size());
        if (part.fileName) curl_mime_filename(p, part.fileName->c_str());
        if (part.contentType) curl_mime_type(p, part.contentType->c_str());
      }
      curl_easy_setopt(h, CURLOPT_MIMEPOST, t.mime.get());
      if (r.method != HttpMethod::post) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
      switch (r.method) {
        case HttpMethod::get:
          curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
          break;
        case HttpMethod::head:
          curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
          break;
        case HttpMethod::post:
          curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
          curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, "");
          break;
        default:
          curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
          break;
      }
    }

    // Headers, in the request's order. libcurl spells an empty value as
    // "Name;". An empty "Expect:" stops libcurl from waiting for a
    // 100-continue before large bodies.
    curl_slist* list = nullptr;
    bool hasExpect = false;
    for (const auto& [name, value] : r.headers.fields()) {
      hasExpect = hasExpect || HttpHeaders::namesEqual(name, "Expect");
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      list = curl_slist_append(list, line.c_str());
    }
    if (!hasExpect) list = curl_slist_append(list, "Expect:");
    t.headerList.reset(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.headerList.get());
    return std::nullopt;
  }

  void collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = active.find(message->easy_handle);
      if (it == active.end()) continue;
      auto t = it->second;
      const CURLcode code = message->data.result;
      if (code == CURLE_OK) {
        finish(t, std::nullopt);
        continue;
      }
      long osErrno = 0;
      curl_easy_getinfo(t->easy.get(), CURLINFO_OS_ERRNO, &osErrno);
      HttpFailure failure = curl::makeFailure(code, osErrno, monitor->canReach(t->host));
      if (t->fileReadFailed) failure = HttpFailure::make(HttpFailure::Kind::fileUnreadable);
      if (t->resendRefused) {
        failure = HttpFailure::make(HttpFailure::Kind::connectionLost,
                                    "the connection closed before an answer came");
      }
      if (t->redirectRefused) {
        failure = HttpFailure::make(HttpFailure::Kind::badURL,
                                    "a redirect led to an address that is not allowed");
      }
      if (failure.kind == HttpFailure::Kind::notConnected && config.waitsForConnectivity &&
          realNow() < t->resourceDeadline) {
        detach(*t);
        active.erase(t->easy.get());
        t->easy.reset();
        waiting.push_back(t);
        continue;
      }
      finish(t, failure);
    }
  }

  void checkDeadlines(TimePoint now) {
    std::vector<std::pair<std::shared_ptr<CurlTransfer>, HttpFailure>> expired;
    for (auto& [handle, t] : active) {
      if (now >= t->resourceDeadline) {
        expired.emplace_back(t, resourceExpired());
      } else if (t->lastActivity && now - *t->lastActivity >= idleLimit(*t)) {
        expired.emplace_back(t, HttpFailure::make(HttpFailure::Kind::timedOut,
                                                  idleLimit(*t) < config.requestTimeout
                                                      ? "no byte moved within the stall limit"
                                                      : "no data within the request time-out"));
      }
    }
    for (auto& t : waiting) {
      if (now >= t->resourceDeadline) expired.emplace_back(t, resourceExpired());
    }
    for (auto& [t, failure] : expired) finish(t, failure);
  }

  // How long the transfer may go without a byte moving.
  std::chrono::milliseconds idleLimit(const CurlTransfer& t) const {
    if (!t.request.stallLimit) return config.requestTimeout;
    return std::min(config.requestTimeout, *t.request.stallLimit);
  }

  static HttpFailure resourceExpired() {
    return HttpFailure::make(HttpFailure::Kind::timedOut, "the transfer took too long in all");
  }

  int waitMilliseconds() const {
    const TimePoint now = realNow();
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kIdlePollCap);
    auto consider = [&](TimePoint deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                        std::chrono::milliseconds(1);
      wait = std::min(wait, std::max(left, std::chrono::milliseconds(0)));
    };
    for (const auto& [handle, t] : active) {
      consider(t->resourceDeadline);
      if (t->lastActivity) consider(*t->lastActivity + idleLimit(*t));
    }
    for (const auto& t : waiting) consider(t->resourceDeadline);
    long curlWait = -1;
    curl_multi_timeout(multi.get(), &curlWait);
    if (curlWait >= 0) wait = std::min(wait, std::chrono::milliseconds(curlWait));
    return static_cast<int>(wait.count());
  }

  void detach(CurlTransfer& t) {
    if (t.inMulti) {
      curl_multi_remove_handle(multi.get(), t.easy.get());
      t.inMulti = false;
    }
  }

  // Ends `t` once: takes it out of the session and posts its completion.
  // Takes its own reference: callers pass entries of `active` and
  // `waiting`, which this erases.
  void finish(std::shared_ptr<CurlTransfer> t, std::optional<HttpFailure> failure) {
    if (t->finished) return;
    t->finished = true;

    HttpResponseRecord record;
    record.request = t->request;
    if (t->easy) {
      long status = 0;
      curl_easy_getinfo(t->easy.get(), CURLINFO_RESPONSE_CODE, &status);
      if (status > 0) {
        HttpResponse response;
        response.statusCode = static_cast<int>(status);
        response.headers = std::move(t->responseHeaders);
        char* effective = nullptr;
        curl_easy_getinfo(t->easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
        response.url = effective ? effective : t->request.url;
        record.response = std::move(response);
      }
      detach(*t);
      active.erase(t->easy.get());
    }
    waiting.erase(std::remove(waiting.begin(), waiting.end(), t), waiting.end());
    if (!t->body.empty()) record.body = std::move(t->body);
    record.failure = std::move(failure);

    t->easy.reset();
    t->headerList.reset();
    t->mime.reset();
    t->file.reset();

    t->queue->async([completion = std::move(t->completion), record = std::move(record)]() mutable {
      completion(std::move(record));
    });
    t->progress = nullptr;
  }

  // libcurl callbacks; they run on the session's thread inside
  // curl_multi_perform.
  static size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<CurlTransfer*>(user);
    t.touch();
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new response begins (after a redirect or an interim 1xx answer).
      t.responseHeaders = {};
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      t.responseHeaders.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return size * count;
  }

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<CurlTransfer*>(user);
    t.touch();
    t.body.append(data, size * count);
    return size * count;
  }

  // The body is read where libcurl needs it, straight into its buffer:
  // nothing of the file is held beyond the bytes on their way out.
  static size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto& t = *static_cast<CurlTransfer*>(user);
    const auto left = static_cast<std::uint64_t>(t.uploadSize) - t.fileSent;
    const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(size * count, left));
    if (wanted == 0) return 0;
    ssize_t got = -1;
    do {
      got = ::pread(t.file.get(), buffer, wanted, static_cast<off_t>(t.fileOffset + t.fileSent));
    } while (got < 0 && errno == EINTR);
    // A file that shrank under the transfer ends it: a short body must not
    // pass for the whole one.
    if (got <= 0) {
      t.fileReadFailed = true;
      return CURL_READFUNC_ABORT;
    }
    t.fileSent += static_cast<std::uint64_t>(got);
    return static_cast<size_t>(got);
  }

  // libcurl rewinds the body to send it again (after a redirect, or on a
  // fresh connection).
  static int onSeek(void* user, curl_off_t offset, int origin) {
    auto& t = *static_cast<CurlTransfer*>(user);
    if (origin != SEEK_SET || offset < 0 || offset > t.uploadSize) return CURL_SEEKFUNC_FAIL;
    t.fileSent = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
  }

  static int onProgress(void* user, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t ultotal,
                        curl_off_t ulnow) {
    auto& t = *static_cast<CurlTransfer*>(user);
    if (ulnow != t.lastUp || dlnow != t.lastDown) {
      if (t.lastUp >= 0 || ulnow > 0 || dlnow > 0) t.touch();
      t.lastUp = ulnow;
      t.lastDown = dlnow;
    }
    if (t.progress && ulnow != t.lastReportedUp && (ulnow > 0 || t.lastReportedUp >= 0)) {
      t.lastReportedUp = ulnow;
      const curl_off_t total = t.uploadSize >= 0 ? t.uploadSize : (ultotal > 0 ? ultotal : -1);
      t.queue->async([progress = t.progress, ulnow, total] {
        progress(static_cast<std::int64_t>(ulnow), static_cast<std::int64_t>(total));
      });
    }
    return 0;
  }

  // libcurl follows redirects itself; every hop must pass the rule the
  // first address passed. The address libcurl is about to use is its
  // effective one: checked before a new connection is opened, and again
  // before a request goes out on a reused one.
  static bool hopAllowed(CurlTransfer& t) {
    char* effective = nullptr;
    curl_easy_getinfo(t.easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
    std::string host;
    if (effective == nullptr || checkAddress(effective, host)) {
      t.redirectRefused = true;
      return false;
    }
    return true;
  }

  static curl_socket_t onOpenSocket(void* user, curlsocktype /*purpose*/, curl_sockaddr* address) {
    if (!hopAllowed(*static_cast<CurlTransfer*>(user))) return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }

  static int onSocket(void* user, curl_socket_t /*fd*/, curlsocktype /*purpose*/) {
    static_cast<CurlTransfer*>(user)->touch();
    return CURL_SOCKOPT_OK;
  }

  static int onPrereq(void* user, char* /*conn_primary_ip*/, char* /*conn_local_ip*/,
                      int /*conn_primary_port*/, int /*conn_local_port*/) {
    auto& t = *static_cast<CurlTransfer*>(user);
    t.touch();
    if (!hopAllowed(t)) return CURL_PREREQFUNC_ABORT;
    // When a reused connection dies before any answer, libcurl sends the
    // request again on a fresh one without telling us. Every send is an
    // attempt the caller decides on, counts and logs (a part's body may be
    // megabytes): end the transfer as a lost connection instead.
    long redirects = 0;
    curl_easy_getinfo(t.easy.get(), CURLINFO_REDIRECT_COUNT, &redirects);
    if (redirects == t.sentAtRedirect) {
      t.resendRefused = true;
      return CURL_PREREQFUNC_ABORT;
    }
    t.sentAtRedirect = redirects;
    return CURL_PREREQFUNC_OK;
  }
};

void CurlTransfer::cancel() {
  auto session = engine.lock();
  if (!session) return;
  session->post({CurlSessionEngine::Command::Kind::cancel, shared_from_this()});
}

CurlHttpSession::CurlHttpSession(HttpSessionConfiguration configuration, HttpRequestAdapter adapter)
    : HttpSession(configuration, std::move(adapter)),
      engine_(std::make_shared<CurlSessionEngine>(std::move(configuration))) {
  engine_->startLoop();
}

CurlHttpSession::~CurlHttpSession() {
  engine_->shutdown();
}

HttpTaskHandle CurlHttpSession::start(HttpRequest request, HttpCompletion completion,
                                      HttpProgress progress, DispatchQueue& queue) {
  auto t = std::make_shared<CurlTransfer>();
  t->engine = engine_;
  t->request = std::move(request);
  t->completion = std::move(completion);
  t->progress = std::move(progress);
  t->queue = &queue;
  t->resourceDeadline = realNow() + configuration().resourceTimeout;
  if (!engine_->post({CurlSessionEngine::Command::Kind::begin, t})) {
    HttpResponseRecord record{t->request, std::nullopt, std::nullopt,
                              HttpFailure::make(HttpFailure::Kind::cancelled)};
    queue.async([completion = std::move(t->completion), record = std::move(record)]() mutable {
      completion(std::move(record));
    });
  }
  return HttpTaskHandle(t);
}

std::unique_ptr<HttpSession> HttpSession::makeSystemSession(HttpSessionConfiguration configuration,
                                                            HttpRequestAdapter adapter) {
  return std::make_unique<CurlHttpSession>(std::move(configuration), std::move(adapter));
}

}  // namespace quendix
