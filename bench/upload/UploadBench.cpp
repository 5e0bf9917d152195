// Throughput and memory of the batch multipart upload of a 500 MiB video to
// the local storage, against `curl -T` of the same file to the same server
// in the same run. A 100 MiB run beside it shows that the memory follows
// the parts in flight, not the file's size.
//
// Counters:
//  - uploader_MiB_per_s: the whole batch upload as the user waits for it:
//    part URLs, parts (6 in flight, 2 connections), and the completion in
//    which storage assembles the object;
//  - curl_MiB_per_s: one streaming PUT of the file with the curl program;
//  - throughput_ratio: uploader / curl (the goal is at least 0.8);
//  - parts_only_ratio: the same without the completion's assembly;
//  - peak_MiB: how far the uploader's resident memory rose above where it
//    stood before the upload (the local service and its storage run in a
//    child process of their own).
// The two run in alternating order; each counter is the min, median and
// max over the rounds (_min, _med, _max).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "api/APIEnvironment.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "local_service/LocalService.h"
#include "local_service/recording/RecordingEndpoints.h"
#include "local_service/recording/StorageServer.h"
#include "logging/Logger.h"
#include "logging/ScopedLogger.h"
#include "support/RecordingBench.h"
#include "upload/RecordingAPIService.h"
#include "upload/multipart/MainVideoStreamingUploader.h"

extern char** environ;

namespace quendix {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1024.0 * 1024.0;

class SignedIn final : public AccountServices {
 public:
  explicit SignedIn(std::string token) : token_(std::move(token)) {}
  bool isSignedIn() const override { return true; }
  std::string loadAccessToken() const override { return token_; }
  void refreshToken(std::function<void(RefreshResult)> done) override {
    done(RefreshResult::failure(APIError::authenticationError("no refresh in the benchmark")));
  }
  void clearAuthenticationData() override {}

 private:
  std::string token_;
};

long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::regex line(std::string("^") + field + R"(:\s+(\d+) kB)");
  std::smatch match;
  for (std::string text; std::getline(status, text);) {
    if (std::regex_search(text, match, line)) return std::stol(match[1]);
  }
  return 0;
}

void resetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs `curl -T file url`; returns its wall time.
double runCurl(const std::filesystem::path& file, const std::string& url) {
  std::vector<std::string> args = {"curl",      "--silent", "--show-error", "--fail", "--output",
                                   "/dev/null", "-T",       file.string(),  url};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("curl could not be started");
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
  return seconds;
}

// The local service and its storage in a child process of their own, so
// that the uploader's memory is this process's alone. The child is forked
// before this process starts any thread, and answers its addresses, a
// token and presigned addresses for curl's uploads over a pipe.
class ServiceProcess {
 public:
  explicit ServiceProcess(const std::filesystem::path& folder) {
    int toParent[2], toChild[2];
    if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(toParent[0]);
      ::close(toChild[1]);
      serve(folder, toParent[1], toChild[0]);
      ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    stop_ = toChild[1];
    FILE* in = ::fdopen(toParent[0], "r");
    std::vector<std::string> lines;
    char line[4096];
    while (std::fgets(line, sizeof line, in)) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (text.empty()) break;
      lines.push_back(text);
    }
    std::fclose(in);
    if (lines.size() < 3) throw std::runtime_error("the service process did not start");
    apiBase = lines[0];
    webBase = lines[1];
    token = lines[2];
    curlURLs.assign(lines.begin() + 3, lines.end());
  }
  ~ServiceProcess() {
    ::close(stop_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  std::string apiBase, webBase, token;
  std::vector<std::string> curlURLs;

 private:
  // In the child: serves until the parent closes its end of the pipe.
  static void serve(const std::filesystem::path& folder, int out, int stop) {
    std::ostringstream console;
    Logger::Environment le;
    le.dataFolder = [] { return std::optional<std::filesystem::path>(); };
    le.console = &console;
    Logger logger(le);
    ScopedLogger scoped(logger);
    local_service::StorageServer storage(
        local_service::StorageServer::Options{.dataDir = folder / "service"});
    storage.start();
    local_service::LocalService service(local_service::LocalService::Options{});
    service.addModule(std::make_unique<local_service::RecordingEndpoints>(storage));
    service.start();
    std::string lines = service.apiBase() + "\n" + service.baseURL() + "\n" +
                        service.state().tokens.issue("bench").accessToken + "\n";
    for (int i = 0; i < kCurlUploads; ++i)
      lines += storage.presignFile("bench/curl-" + std::to_string(i) + ".mp4") + "\n";
    lines += "\n";
    for (std::size_t at = 0; at < lines.size();) {
      const auto n = ::write(out, lines.data() + at, lines.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(out);
    char byte;
    while (::read(stop, &byte, 1) > 0) {
    }
  }

  static constexpr int kCurlUploads = 16;
  pid_t pid_ = -1;
  int stop_ = -1;
};

struct Setup {
  std::filesystem::path folder;
  std::unique_ptr<ServiceProcess> service;
  std::ostringstream console;
  std::unique_ptr<Logger> logger;
  std::unique_ptr<ScopedLogger> scopedLogger;
  std::shared_ptr<APIEnvironment> environment;
  std::shared_ptr<RecordingAPIService> api;
  std::filesystem::path file;
  std::uint64_t fileSize;
  std::size_t curlUploads = 0;

  explicit Setup(std::uint64_t size) : fileSize(size) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quendix-upload-bench-XXXXXX");
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    folder = pattern;
    service = std::make_unique<ServiceProcess>(folder);
    Logger::Environment le;
    le.dataFolder = [] { return std::optional<std::filesystem::path>(); };
    le.console = &console;
    logger = std::make_unique<Logger>(le);
    scopedLogger = std::make_unique<ScopedLogger>(*logger);

    APIEnvironment::Settings settings{.makeSession = &HttpSession::makeSystemSession};
    settings.apiBase = service->apiBase;
    settings.webBase = service->webBase;
    settings.account = std::make_shared<SignedIn>(service->token);
    settings.preferredLocalizations = [] { return std::vector<std::string>{"en"}; };
    environment = std::make_shared<APIEnvironment>(std::move(settings));
    RecordingAPIService::Neighbours n;
    n.appShortVersion = [] { return std::string("1.0.0"); };
    n.currentBuildNumber = [] { return std::string("1"); };
    n.isMicrophoneEnabled = [] { return false; };
    n.isCameraEnabled = [] { return false; };
    n.systemAudioEnabled = [] { return false; };
    n.handOffProjectId = [] { return std::optional<std::string>(); };
    n.showWorkspaceNotice = [](std::optional<std::string>) {};
    api = std::make_shared<RecordingAPIService>(environment, std::move(n));

    file = folder / "video.mp4";
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t at = 0; at < fileSize; at += block.size()) {
      for (auto& c : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  // A presigned address for one curl upload.
  std::string nextCurlURL() {
    return service->curlURLs.at(curlUploads++ % service->curlURLs.size());
  }
  ~Setup() {
    api.reset();
    environment.reset();
    service.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

template <typename T>
T onTask(MainLoop& loop, std::function<T()> body) {
  auto task = Task<T>::detached([body](std::stop_token) { return body(); });
  loop.runUntil([&] { return task.isFinished(); }, std::chrono::minutes(30));
  return task.value();
}

// A recording started on the service with its main-video uploader, and the
// resident memory just before the upload, whose peak is reset here.
struct PreparedUpload {
  StartRecordingData started;
  std::unique_ptr<MainVideoStreamingUploader> uploader;
  long residentKiB = 0;
};

PreparedUpload prepareUpload(MainLoop& loop, Setup& setup) {
  PreparedUpload prepared;
  prepared.started = onTask<StartRecordingData>(
      loop, [&] { return setup.api->start("team-1", "screen", "display"); });
  const auto& handle = prepared.started.main_video;
  prepared.uploader = std::make_unique<MainVideoStreamingUploader>(
      "team-1", prepared.started.recording_id, handle.upload_id, handle.s3_key, setup.api);
  prepared.residentKiB = statusKiB("VmRSS");
  resetPeakMemory();
  return prepared;
}

void BM_BatchUploadAgainstCurl(benchmark::State& state) {
  MainLoop loop;
  Setup setup(static_cast<std::uint64_t>(state.range(0)) * 1024 * 1024);
  const auto kFileSize = setup.fileSize;
  const double mib = static_cast<double>(kFileSize) / kMiB;
  std::vector<double> ratio, partsRatio, uploaderRate, curlRate, peak;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    double curlSeconds = 0;
    // The order alternates, so that neither side always runs on a warm
    // page cache or after the other's writes.
    if (round % 2 == 1) curlSeconds = runCurl(setup.file, setup.nextCurlURL());
    auto prepared = prepareUpload(loop, setup);
    const auto& started = prepared.started;
    const auto& handle = started.main_video;
    auto& uploader = *prepared.uploader;
    const long before = prepared.residentKiB;
    state.ResumeTiming();

    const auto start = Clock::now();
    const auto chunks = MainVideoStreamingUploader::sliceFile(static_cast<std::int64_t>(kFileSize));
    auto parts = onTask<std::vector<UploadedPart>>(loop, [&] {
      return uploader.uploadParts(setup.file, chunks, static_cast<std::int64_t>(kFileSize));
    });
    const auto partsDone = Clock::now();
    onTask<std::string>(loop, [&] {
      return setup.api->completeMultipart(MultipartUploadKind::mainVideo, "team-1",
                                          started.recording_id, handle.upload_id, handle.s3_key,
                                          parts);
    });
    const auto end = Clock::now();

    state.PauseTiming();
    peak.push_back(static_cast<double>(statusKiB("VmHWM") - before) / 1024.0);
    if (round % 2 == 0) curlSeconds = runCurl(setup.file, setup.nextCurlURL());
    const double uploaderSeconds = std::chrono::duration<double>(end - start).count();
    const double partsSeconds = std::chrono::duration<double>(partsDone - start).count();
    ratio.push_back(curlSeconds / uploaderSeconds);
    partsRatio.push_back(curlSeconds / partsSeconds);
    uploaderRate.push_back(mib / uploaderSeconds);
    curlRate.push_back(mib / curlSeconds);
    ++round;
    state.ResumeTiming();
  }
  bench::setSpread(state, "throughput_ratio", ratio);
  bench::setSpread(state, "parts_only_ratio", partsRatio);
  bench::setSpread(state, "uploader_MiB_per_s", uploaderRate);
  bench::setSpread(state, "curl_MiB_per_s", curlRate);
  bench::setSpread(state, "peak_MiB", peak);
  state.SetBytesProcessed(static_cast<std::int64_t>(kFileSize) * round);
}
BENCHMARK(BM_BatchUploadAgainstCurl)
    ->ArgName("MiB")
    ->Arg(500)
    ->Arg(100)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Peak memory of the batch upload of a 300 MiB video to the local storage,
// as the parts stream from disk. The goal is a peak below 50 MB, so
// peak_per_input (peak / file size) below 0.16: memory follows the parts
// in flight, never the size of the file.
//
// Counters (the worst iteration):
//  - peak_MiB: how far the uploader's resident memory rose above where it
//    stood before the upload (the storage runs in a child process);
//  - peak_per_input: peak_MiB over the file's size in MiB.
void BM_BatchUploadPeakMemory(benchmark::State& state) {
  MainLoop loop;
  Setup setup(static_cast<std::uint64_t>(state.range(0)) * 1024 * 1024);
  const auto size = static_cast<std::int64_t>(setup.fileSize);
  long peakKiB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto prepared = prepareUpload(loop, setup);
    state.ResumeTiming();

    onTask<std::string>(loop, [&] { return prepared.uploader->upload(setup.file); });

    state.PauseTiming();
    peakKiB = std::max(peakKiB, statusKiB("VmHWM") - prepared.residentKiB);
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["peak_per_input"] =
      static_cast<double>(peakKiB) * 1024.0 / static_cast<double>(size);
  state.SetBytesProcessed(size * static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BatchUploadPeakMemory)
    ->ArgName("MiB")
    ->Arg(300)
    ->Iterations(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace quendix
