#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <string>

#include "api/APIEnvironment.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "local_service/LocalService.h"
#include "local_service/recording/RecordingEndpoints.h"
#include "local_service/recording/StorageServer.h"
#include "upload/RecordingAPIService.h"
#include "upload/UploadTestSupport.h"

namespace quendix::test {

// Settings of a client of `service` signed in with `accessToken`.
inline APIEnvironment::Settings localServiceSettings(local_service::LocalService& service,
                                                    const std::string& accessToken) {
  APIEnvironment::Settings settings{.makeSession = &HttpSession::makeSystemSession};
  settings.apiBase = service.apiBase();
  settings.webBase = service.baseURL();
  settings.account = std::make_shared<StaticAccountServices>(accessToken);
  settings.preferredLocalizations = [] { return std::vector<std::string>{"en"}; };
  return settings;
}

// The recording service's view of the program: version 1.0.0 build 1,
// nothing recorded beside the screen, no hand-off, notices dropped. Tests
// change what they need.
inline RecordingAPIService::Neighbours quietNeighbours() {
  RecordingAPIService::Neighbours n;
  n.appShortVersion = [] { return std::optional<std::string>("1.0.0"); };
  n.currentBuildNumber = [] { return std::string("1"); };
  n.isMicrophoneEnabled = [] { return false; };
  n.isCameraEnabled = [] { return false; };
  n.systemAudioEnabled = [] { return false; };
  n.handOffProjectId = [] { return std::optional<std::string>(); };
  n.showWorkspaceNotice = [](std::optional<std::string>) {};
  return n;
}

// The local service with its recording endpoints on 127.0.0.1 and its
// storage on 127.0.0.2, and a recording service that talks to them over
// real HTTP sessions as a signed-in user.
class UploadIntegrationFixture : public ::testing::Test {
 protected:
  UploadIntegrationFixture()
      : storage(local_service::StorageServer::Options{.dataDir = dir.path()}),
        service(local_service::LocalService::Options{}) {
    storage.start();
    auto module = std::make_unique<local_service::RecordingEndpoints>(storage);
    recordings = module.get();
    service.addModule(std::move(module));
    service.start();

    environment = std::make_shared<APIEnvironment>(
        localServiceSettings(service, service.state().tokens.issue("user-1").accessToken));

    RecordingAPIService::Neighbours n = quietNeighbours();
    n.currentBuildNumber = [] { return std::string("7"); };
    n.isCameraEnabled = [this] { return cameraOn; };
    api = std::make_shared<RecordingAPIService>(environment, std::move(n));
  }

  ~UploadIntegrationFixture() override { loop.runPending(); }

  template <typename T>
  T run(std::function<T()> body, std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
    return runOnTask<T>(
        loop, [body](std::stop_token) { return body(); }, timeout);
  }

  StartRecordingData startRecording() {
    return run<StartRecordingData>([&] { return api->start("team-1", "screen", "display"); });
  }

  // The part PUTs storage answered, in the order they arrived.
  std::vector<local_service::StorageRequest> partPuts(const std::string& uploadId = {}) const {
    std::vector<local_service::StorageRequest> out;
    for (const auto& request : storage.requests()) {
      if (request.kind != local_service::StorageRequest::Kind::part) continue;
      if (!uploadId.empty() && request.uploadId != uploadId) continue;
      out.push_back(request);
    }
    return out;
  }

  static std::string sha256(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::vector<char> buffer(1 << 20);
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
      out += kHex[digest[i] >> 4];
      out += kHex[digest[i] & 0xF];
    }
    return out;
  }

  ScratchFolder dir;
  MainLoop loop;
  LogCapture log;
  local_service::StorageServer storage;
  local_service::LocalService service;
  local_service::RecordingEndpoints* recordings = nullptr;
  std::shared_ptr<APIEnvironment> environment;
  std::shared_ptr<RecordingAPIService> api;
  bool cameraOn = false;
};

}  // namespace quendix::test
