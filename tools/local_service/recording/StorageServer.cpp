#include "local_service/recording/StorageServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <regex>
#include <set>
#include <string_view>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/Files.h"
#include "foundation/IdGuard.h"
#include "foundation/Task.h"
#include "local_service/DataFiles.h"

namespace quendix::local_service {

namespace {

constexpr std::int64_t kMinimumPartSize = 5'242'880;  // all parts but the last
// Bodies are written in blocks of this size rather than in the socket
// reader's 4 KiB pieces.
constexpr std::size_t kWriteBlock = 1 << 20;
constexpr std::size_t kKeepAliveMaxRequests = 100000;
constexpr time_t kKeepAliveSeconds = 60;

std::string hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  return out;
}

std::string stripQuotes(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

std::string encodeKey(const std::string& key) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const auto slash = key.find('/', start);
    out += percentEncodePathSegment(key.substr(start, slash - start));
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             Clock::system().wallNow().time_since_epoch())
      .count();
}

// Streams a request body into a file, with its MD5.
class BodySink {
 public:
  explicit BodySink(const std::filesystem::path& path)
      : path_(path),
        fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)),
        md5_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(md5_, EVP_md5(), nullptr);
    buffer_.reserve(kWriteBlock);
  }
  ~BodySink() {
    if (fd_ >= 0) ::close(fd_);
    EVP_MD_CTX_free(md5_);
  }
  BodySink(const BodySink&) = delete;
  BodySink& operator=(const BodySink&) = delete;

  bool append(const char* data, std::size_t length) {
    if (fd_ < 0) return false;
    EVP_DigestUpdate(md5_, data, length);
    bytes_ += length;
    buffer_.append(data, length);
    return buffer_.size() < kWriteBlock || flush();
  }
  bool finish() {
    const bool ok = fd_ >= 0 && flush();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(md5_, digest, &length);
    md5_hex_ = hex(digest, length);
    return ok;
  }
  std::uint64_t bytes() const { return bytes_; }
  const std::string& md5() const { return md5_hex_; }

 private:
  bool flush() {
    std::size_t written = 0;
    while (written < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      written += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
  }

  std::filesystem::path path_;
  int fd_;
  EVP_MD_CTX* md5_;
  std::string buffer_;
  std::uint64_t bytes_ = 0;
  std::string md5_hex_;
};

bool appendFile(int out, const std::filesystem::path& part) {
  const int in = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  bool ok = true;
  while (true) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
  }
  ::close(in);
  return ok;
}

}  // namespace

struct StorageServer::Impl {
  struct Upload {
    std::string key;
    std::string contentType;
    std::map<std::int64_t, std::string> partEtags;  // number -> md5 hex, unquoted
    std::map<std::int64_t, std::uint64_t> partSizes;
  };

  Options options;
  std::filesystem::path root;
  bool ownsRoot = false;
  std::string secret;

  httplib::Server http;
  std::optional<Task<>> loop;
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable stopped;  // wakes stalled requests at `stop`
  bool stopping = false;
  // A stored object: a file, or the parts of a completed multipart upload,
  // in order, assembled into `path` the first time someone reads it (so a
  // completion costs what it costs real storage: nothing per byte).
  struct Object {
    std::filesystem::path path;
    std::vector<std::filesystem::path> parts;  // empty once assembled
    std::filesystem::path partsFolder;
  };

  std::map<std::string, Upload> uploads;  // by upload id
  std::map<std::string, Object> objects;
  std::vector<StorageFault> faults;
  std::vector<StorageRequest> requests;
  std::uint64_t nextSequence = 1;
  std::uint64_t nextObject = 1;
  std::uint64_t nextUpload = 1;
  std::uint64_t nextIncoming = 1;
  std::uint64_t issuedUrls = 0;  // mutable under `mutex` from const minting
  std::uint64_t firstValidIssue = 0;
  int inFlight = 0;
  int maxInFlight = 0;
  // Where uploads, objects and the signing key are kept for a later run;
  // empty for a temporary folder.
  std::filesystem::path stateFile;

  void saveLocked() const;
  void load();

  std::string sign(const std::string& key, const std::string& uploadId,
                   const std::string& partNumber, const std::string& expires,
                   const std::string& issued) const {
    const std::string text =
        "PUT\n" + key + "\n" + uploadId + "\n" + partNumber + "\n" + expires + "\n" + issued;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    return hex(digest, length);
  }

  std::string presign(const std::string& key, const std::string& uploadId,
                      std::optional<std::int64_t> partNumber) {
    std::uint64_t issued = 0;
    {
      std::lock_guard lock(mutex);
      issued = issuedUrls++;
    }
    const std::string expires = std::to_string(unixNow() + options.urlLifetime.count());
    const std::string number = partNumber ? std::to_string(*partNumber) : std::string();
    const std::string issuedText = std::to_string(issued);
    std::string url =
        "http://" + options.host + ":" + std::to_string(port) + "/storage/" + encodeKey(key) + "?";
    if (partNumber) {
      url += "uploadId=" + percentEncodePathSegment(uploadId) + "&partNumber=" + number + "&";
    }
    url += "Expires=" + expires + "&Issued=" + issuedText +
           "&Signature=" + sign(key, uploadId, number, expires, issuedText);
    return url;
  }

  std::optional<StorageFault> takeFault(const StorageRequest& request) {
    std::lock_guard lock(mutex);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      const bool isPart = request.kind == StorageRequest::Kind::part;
      if (it->target == StorageFault::Target::part && !isPart) continue;
      if (it->target == StorageFault::Target::file && isPart) continue;
      if (it->partNumber && (!isPart || request.partNumber != it->partNumber)) continue;
      if (!std::regex_match(request.key, std::regex(it->keyPattern))) continue;
      StorageFault fault = *it;
      if (it->remaining > 0 && --it->remaining == 0) faults.erase(it);
      return fault;
    }
    return std::nullopt;
  }

  void record(StorageRequest request) {
    std::lock_guard lock(mutex);
    request.sequence = nextSequence++;
    requests.push_back(std::move(request));
  }

  void handlePut(const httplib::Request& req, httplib::Response& res,
                 const httplib::ContentReader& reader);
};

void StorageServer::Impl::saveLocked() const {
  if (stateFile.empty()) return;
  json::Json keptUploads = json::Json::object();
  for (const auto& [id, upload] : uploads) {
    json::Json parts = json::Json::array();
    for (const auto& [number, etag] : upload.partEtags) {
      parts.push_back({{"number", number}, {"etag", etag}, {"size", upload.partSizes.at(number)}});
    }
    keptUploads[id] = {
        {"key", upload.key}, {"content_type", upload.contentType}, {"parts", std::move(parts)}};
  }
  json::Json keptObjects = json::Json::object();
  for (const auto& [key, object] : objects) {
    json::Json parts = json::Json::array();
    for (const auto& part : object.parts) parts.push_back(part.filename().string());
    keptObjects[key] = {{"file", object.path.filename().string()},
                        {"parts_folder", object.partsFolder.filename().string()},
                        {"parts", std::move(parts)}};
  }
  writeStateFile(
      stateFile,
      {{"secret", hex(reinterpret_cast<const unsigned char*>(secret.data()), secret.size())},
       {"issued_urls", issuedUrls},
       {"first_valid_issue", firstValidIssue},
       {"uploads", std::move(keptUploads)},
       {"objects", std::move(keptObjects)}});
}

void StorageServer::Impl::load() {
  const auto kept = readStateFile(stateFile);
  if (!kept) return;
  try {
    const std::string key = kept->at("secret").get<std::string>();
    if (key.size() != secret.size() * 2) throw Error("The signing key has the wrong length.");
    for (std::size_t i = 0; i < secret.size(); ++i) {
      secret[i] = static_cast<char>(std::stoi(key.substr(i * 2, 2), nullptr, 16));
    }
    issuedUrls = kept->at("issued_urls").get<std::uint64_t>();
    firstValidIssue = kept->at("first_valid_issue").get<std::uint64_t>();
    for (const auto& [id, item] : kept->at("uploads").items()) {
      Upload upload{
          item.at("key").get<std::string>(), item.at("content_type").get<std::string>(), {}, {}};
      for (const auto& part : item.at("parts")) {
        const auto number = part.at("number").get<std::int64_t>();
        upload.partEtags[number] = part.at("etag").get<std::string>();
        upload.partSizes[number] = part.at("size").get<std::uint64_t>();
      }
      uploads[id] = std::move(upload);
    }
    const auto folder = root / "objects";
    for (const auto& [key, item] : kept->at("objects").items()) {
      Object object;
      object.path = folder / item.at("file").get<std::string>();
      const auto partsFolder = item.at("parts_folder").get<std::string>();
      if (!partsFolder.empty()) object.partsFolder = folder / partsFolder;
      for (const auto& part : item.at("parts")) {
        object.parts.push_back(object.partsFolder / part.get<std::string>());
      }
      objects[key] = std::move(object);
    }
  } catch (const std::exception&) {
    throw Error("The local storage could not read the state kept in " + stateFile.string() + ".",
                "Remove the data folder to start afresh.");
  }
}

void StorageServer::Impl::handlePut(const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& reader) {
  {
    std::lock_guard lock(mutex);
    maxInFlight = std::max(maxInFlight, ++inFlight);
  }
  struct Leave {
    Impl& impl;
    ~Leave() {
      std::lock_guard lock(impl.mutex);
      --impl.inFlight;
    }
  } leave{*this};

  StorageRequest entry;
  entry.key = req.matches.size() > 1 ? req.matches[1].str() : std::string();
  for (const auto& [name, value] : req.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    entry.headers.emplace_back(name, value);
  }
  const std::string uploadId = req.get_param_value("uploadId");
  const std::string partText = req.get_param_value("partNumber");
  if (req.has_param("uploadId") || req.has_param("partNumber")) {
    entry.kind = StorageRequest::Kind::part;
    entry.uploadId = uploadId;
    try {
      entry.partNumber = std::stoll(partText);
    } catch (...) {
      entry.partNumber = std::nullopt;
    }
  } else {
    entry.kind = StorageRequest::Kind::file;
  }

  std::filesystem::path incoming;
  {
    std::lock_guard lock(mutex);
    incoming = root / "incoming" / (std::to_string(nextIncoming++) + ".tmp");
  }
  BodySink sink(incoming);
  bool written =
      reader([&](const char* data, std::size_t length) { return sink.append(data, length); });
  written = sink.finish() && written;
  entry.bodyBytes = sink.bytes();

  auto answer = [&](int status, const std::string& body) {
    std::error_code ignored;
    std::filesystem::remove(incoming, ignored);
    res.status = status;
    res.set_content(body, "text/plain");
    entry.status = status;
    record(entry);
  };

  if (!written) return answer(500, "The body could not be stored.");
  const std::string expires = req.get_param_value("Expires");
  const std::string issued = req.get_param_value("Issued");
  const std::string signature = req.get_param_value("Signature");
  if (signature.empty() || signature != sign(entry.key, uploadId, partText, expires, issued)) {
    return answer(403, "SignatureDoesNotMatch");
  }
  std::uint64_t issuedNumber = 0;
  std::int64_t expiresAt = 0;
  try {
    issuedNumber = std::stoull(issued);
    expiresAt = std::stoll(expires);
  } catch (...) {
    return answer(403, "SignatureDoesNotMatch");
  }
  {
    std::lock_guard lock(mutex);
    if (issuedNumber < firstValidIssue) expiresAt = 0;
  }
  if (expiresAt < unixNow()) return answer(403, "Request has expired");
  if (entry.kind == StorageRequest::Kind::part) {
    std::lock_guard lock(mutex);
    auto upload = uploads.find(uploadId);
    if (upload == uploads.end() || upload->second.key != entry.key || !entry.partNumber ||
        *entry.partNumber < 1 || *entry.partNumber > 10000) {
      std::error_code ignored;
      std::filesystem::remove(incoming, ignored);
      res.status = 404;
      res.set_content("NoSuchUpload", "text/plain");
      entry.status = 404;
      requests.push_back(entry);
      requests.back().sequence = nextSequence++;
      return;
    }
  }

  bool withEtag = true;
  if (auto fault = takeFault(entry)) {
    switch (fault->action) {
      case StorageFault::Action::stall: {
        std::unique_lock lock(mutex);
        stopped.wait_for(lock, fault->delay, [&] { return stopping; });
        break;
      }
      case StorageFault::Action::status:
        return answer(fault->statusCode, fault->body);
      case StorageFault::Action::reset: {
        std::error_code ignored;
        std::filesystem::remove(incoming, ignored);
        res.status = 200;
        // The head goes out with a length, then the provider gives up and
        // the connection is closed in the middle of the answer.
        res.set_content_provider(
            1024, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        entry.status = 0;
        record(entry);
        return;
      }
      case StorageFault::Action::missingEtag:
        withEtag = false;
        break;
    }
  }

  std::error_code error;
  if (entry.kind == StorageRequest::Kind::part) {
    std::lock_guard lock(mutex);
    auto upload = uploads.find(uploadId);
    if (upload == uploads.end()) {
      std::filesystem::remove(incoming, error);
      return answer(404, "NoSuchUpload");
    }
    const auto target = root / "uploads" / uploadId / (std::to_string(*entry.partNumber) + ".part");
    std::filesystem::rename(incoming, target, error);
    if (error) return answer(500, "The part could not be stored.");
    upload->second.partEtags[*entry.partNumber] = sink.md5();
    upload->second.partSizes[*entry.partNumber] = sink.bytes();
    saveLocked();
  } else {
    std::lock_guard lock(mutex);
    auto& object = objects[entry.key];
    if (object.path.empty())
      object.path = root / "objects" / (std::to_string(nextObject++) + ".bin");
    std::filesystem::rename(incoming, object.path, error);
    if (error) return answer(500, "The object could not be stored.");
    object.parts.clear();
    saveLocked();
  }
  res.status = 200;
  if (withEtag) {
    entry.etag = "\"" + sink.md5() + "\"";
    res.set_header("ETag", *entry.etag);
  }
  entry.status = 200;
  record(entry);
}

StorageServer::StorageServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  if (impl_->options.dataDir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quendix-storage-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
      throw Error("The local storage could not make its temporary folder.",
                  "Check that the temporary folder is writable, or pass a data folder.");
    }
    impl_->root = pattern;
    impl_->ownsRoot = true;
  } else {
    impl_->root = impl_->options.dataDir / "storage";
    impl_->stateFile = impl_->root / "state.json";
  }
  // Bodies a killed run was still receiving are of no use.
  std::error_code ignored;
  std::filesystem::remove_all(impl_->root / "incoming", ignored);
  for (const char* folder : {"incoming", "uploads", "objects"}) {
    files::createDirectories(impl_->root / folder);
  }
  impl_->secret.resize(32);
  RAND_bytes(reinterpret_cast<unsigned char*>(impl_->secret.data()),
             static_cast<int>(impl_->secret.size()));
  // A data folder kept from an earlier run holds its objects, open uploads
  // and signing key: they carry on, and numbering goes on after them, so
  // nothing stored is ever overwritten.
  if (!impl_->stateFile.empty()) impl_->load();
  impl_->nextObject = nextNumberAfter(impl_->root / "objects", "");
  impl_->nextUpload = nextNumberAfter(impl_->root / "uploads", "upload-");
}

StorageServer::~StorageServer() {
  stop();
  if (impl_->ownsRoot) {
    std::error_code ignored;
    std::filesystem::remove_all(impl_->root, ignored);
  }
}

int StorageServer::start() {
  if (impl_->loop) return impl_->port;
  auto& http = impl_->http;
  const int workers = impl_->options.workerThreads;
  http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  http.set_keep_alive_max_count(kKeepAliveMaxRequests);
  http.set_keep_alive_timeout(kKeepAliveSeconds);
  Impl* impl = impl_.get();
  http.Put("/storage/(.+)",
           [impl](const httplib::Request& req, httplib::Response& res,
                  const httplib::ContentReader& reader) { impl->handlePut(req, res, reader); });
  const auto& o = impl_->options;
  impl_->port = o.port == 0 ? http.bind_to_any_port(o.host)
                            : (http.bind_to_port(o.host, o.port) ? o.port : -1);
  if (impl_->port <= 0) {
    throw Error(
        "The local storage could not listen on " + o.host + ":" + std::to_string(o.port) + ".",
        "Pick another port, or check that the loopback address exists.");
  }
  impl_->loop = Task<>::detached([&http](std::stop_token) { http.listen_after_bind(); });
  return impl_->port;
}

void StorageServer::stop() {
  if (!impl_->loop) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stopped.notify_all();
  impl_->http.stop();
  impl_->loop->value();
  impl_->loop.reset();
}

std::string StorageServer::baseURL() const {
  return "http://" + impl_->options.host + ":" + std::to_string(impl_->port);
}

std::string StorageServer::createMultipartUpload(const std::string& key,
                                                 const std::string& contentType) {
  std::lock_guard lock(impl_->mutex);
  unsigned char random[8];
  RAND_bytes(random, sizeof random);
  const std::string id = "upload-" + std::to_string(impl_->nextUpload++) + "-" + hex(random, 8);
  impl_->uploads[id] = Impl::Upload{key, contentType, {}, {}};
  files::createDirectories(impl_->root / "uploads" / id);
  impl_->saveLocked();
  return id;
}

bool StorageServer::hasOpenUpload(const std::string& key, const std::string& uploadId) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->uploads.find(uploadId);
  return it != impl_->uploads.end() && it->second.key == key;
}

std::string StorageServer::presignPart(const std::string& key, const std::string& uploadId,
                                       std::int64_t partNumber) const {
  return impl_->presign(key, uploadId, partNumber);
}

std::string StorageServer::presignFile(const std::string& key) const {
  return impl_->presign(key, {}, std::nullopt);
}

std::optional<std::string> StorageServer::completeMultipartUpload(
    const std::string& key, const std::string& uploadId, const std::vector<CompletedPart>& parts) {
  std::vector<std::filesystem::path> files;
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->uploads.find(uploadId);
    if (it == impl_->uploads.end() || it->second.key != key) {
      return "NoSuchUpload: the upload does not exist or was already completed";
    }
    const auto& upload = it->second;
    if (parts.empty()) return "MalformedXML: at least one part is required";
    std::int64_t previous = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const auto& part = parts[i];
      if (part.partNumber <= previous) {
        return "InvalidPartOrder: part " + std::to_string(part.partNumber) + " is out of order";
      }
      previous = part.partNumber;
      auto stored = upload.partEtags.find(part.partNumber);
      if (stored == upload.partEtags.end() || stored->second != stripQuotes(part.etag)) {
        return "InvalidPart: part " + std::to_string(part.partNumber) +
               " was not uploaded or its ETag does not match";
      }
      if (i + 1 < parts.size() &&
          upload.partSizes.at(part.partNumber) < static_cast<std::uint64_t>(kMinimumPartSize)) {
        return "EntityTooSmall: part " + std::to_string(part.partNumber) +
               " is smaller than 5 MiB and not the last";
      }
      files.push_back(impl_->root / "uploads" / uploadId /
                      (std::to_string(part.partNumber) + ".part"));
    }
    // The parts move, as they are, to the object; nothing is copied here.
    const auto number = std::to_string(impl_->nextObject++);
    const auto folder = impl_->root / "objects" / (number + ".parts");
    std::error_code error;
    std::filesystem::rename(impl_->root / "uploads" / uploadId, folder, error);
    if (error) return "InternalError: the object could not be written";
    Impl::Object object;
    object.path = impl_->root / "objects" / (number + ".bin");
    object.partsFolder = folder;
    for (const auto& file : files) object.parts.push_back(folder / file.filename());
    impl_->objects[key] = std::move(object);
    impl_->uploads.erase(it);
    impl_->saveLocked();
  }
  return std::nullopt;
}

bool StorageServer::abortMultipartUpload(const std::string& key, const std::string& uploadId) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->uploads.find(uploadId);
  if (it == impl_->uploads.end() || it->second.key != key) return false;
  impl_->uploads.erase(it);
  std::error_code ignored;
  std::filesystem::remove_all(impl_->root / "uploads" / uploadId, ignored);
  impl_->saveLocked();
  return true;
}

void StorageServer::addFault(StorageFault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.push_back(std::move(fault));
}

void StorageServer::clearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

std::vector<StorageRequest> StorageServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

void StorageServer::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
  impl_->maxInFlight = impl_->inFlight;
}

int StorageServer::maxPutsInFlight() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->maxInFlight;
}

std::optional<std::filesystem::path> StorageServer::objectFile(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->objects.find(key);
  if (it == impl_->objects.end()) return std::nullopt;
  auto& object = it->second;
  std::error_code error;
  if (!object.parts.empty()) {
    const auto assembling = object.path.string() + ".assembling";
    const int out = ::open(assembling.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return std::nullopt;
    bool ok = true;
    for (const auto& part : object.parts) ok = ok && appendFile(out, part);
    ::close(out);
    if (ok) std::filesystem::rename(assembling, object.path, error);
    if (!ok || error) {
      std::filesystem::remove(assembling, error);
      return std::nullopt;
    }
    object.parts.clear();
    std::filesystem::remove_all(object.partsFolder, error);
    impl_->saveLocked();
  }
  if (!std::filesystem::exists(object.path, error)) return std::nullopt;
  return object.path;
}

std::vector<std::string> StorageServer::objectKeys() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> keys;
  for (const auto& [key, object] : impl_->objects) keys.push_back(key);
  return keys;
}

std::vector<std::int64_t> StorageServer::storedParts(const std::string& uploadId) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::int64_t> numbers;
  auto it = impl_->uploads.find(uploadId);
  if (it == impl_->uploads.end()) return numbers;
  for (const auto& [number, etag] : it->second.partEtags) numbers.push_back(number);
  return numbers;
}

void StorageServer::expireIssuedUrls() {
  std::lock_guard lock(impl_->mutex);
  impl_->firstValidIssue = impl_->issuedUrls;
  impl_->saveLocked();
}

}  // namespace quendix::local_service
