// Throughput and memory of the batch multipart upload of a 500 MiB video to
// the local storage, against `curl -T` of the same file to the same server
// in the same run. A 100 MiB run beside it shows that the memory follows
// the parts in flight, not the file's size.
//
// Counters per iteration (averaged):
//  - uploader_MiB_per_s: the whole batch upload as the user waits for it:
//    part URLs, parts (6 in flight, 2 connections), and the completion in
//    which storage assembles the object;
//  - curl_MiB_per_s: one streaming PUT of the file with the curl program;
//  - throughput_ratio: uploader / curl (the goal is at least 0.8);
//  - parts_only_ratio: the same without the completion's assembly;
//  - peak_MiB: how far the process's resident memory rose above where it
//    stood before the upload (the storage server runs in this process too,
//    and streams bodies to disk in 1 MiB blocks);
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "api/APIEnvironment.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "local_service/LocalService.h"
#include "local_service/recording/RecordingEndpoints.h"
#include "local_service/recording/StorageServer.h"
#include "logging/Logger.h"
#include "logging/ScopedLogger.h"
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

struct Setup {
  std::filesystem::path folder;
  std::ostringstream console;
  std::unique_ptr<Logger> logger;
  std::unique_ptr<ScopedLogger> scopedLogger;
  std::unique_ptr<local_service::StorageServer> storage;
  std::unique_ptr<local_service::LocalService> service;
  std::shared_ptr<APIEnvironment> environment;
  std::shared_ptr<RecordingAPIService> api;
  std::filesystem::path file;
  std::uint64_t fileSize;

  explicit Setup(std::uint64_t size) : fileSize(size) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quendix-upload-bench-XXXXXX");
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    folder = pattern;
    Logger::Environment le;
    le.dataFolder = [] { return std::optional<std::filesystem::path>(); };
    le.console = &console;
    logger = std::make_unique<Logger>(le);
    scopedLogger = std::make_unique<ScopedLogger>(*logger);

    storage = std::make_unique<local_service::StorageServer>(
        local_service::StorageServer::Options{.dataDir = folder / "service"});
    storage->start();
    service = std::make_unique<local_service::LocalService>(local_service::LocalService::Options{});
    service->addModule(std::make_unique<local_service::RecordingEndpoints>(*storage));
    service->start();

    APIEnvironment::Settings settings;
    settings.apiBase = service->apiBase();
    settings.webBase = service->baseURL();
    settings.account =
        std::make_shared<SignedIn>(service->state().tokens.issue("bench").accessToken);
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
  ~Setup() {
    service.reset();
    storage.reset();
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
  double uploaderSeconds = 0, partsSeconds = 0, curlSeconds = 0;
  long peakKiB = 0;
  int iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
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
    peakKiB = std::max(peakKiB, statusKiB("VmHWM") - before);
    uploaderSeconds += std::chrono::duration<double>(end - start).count();
    partsSeconds += std::chrono::duration<double>(partsDone - start).count();
    curlSeconds += runCurl(
        setup.file, setup.storage->presignFile("bench/curl-" + started.recording_id + ".mp4"));
    ++iterations;
    state.ResumeTiming();
  }
  const double mib = static_cast<double>(kFileSize) / kMiB;
  state.counters["uploader_MiB_per_s"] = mib * iterations / uploaderSeconds;
  state.counters["curl_MiB_per_s"] = mib * iterations / curlSeconds;
  state.counters["throughput_ratio"] = curlSeconds / uploaderSeconds;
  state.counters["parts_only_ratio"] = curlSeconds / partsSeconds;
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(kFileSize) * iterations);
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
//  - peak_MiB: how far resident memory rose above where it stood before
//    the upload (the storage server in this process included);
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
