#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/APIEnvironment.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/http/fake/FakeHttpSession.h"
#include "upload/RecordingAPIService.h"
#include "upload/UploadTestSupport.h"

namespace quendix::test {

// A recording service on fake sessions: the JSON calls' session answers
// what the test sets with `answer`, the storage session records PUTs and
// answers with `storageReply`. Virtual time, captured log lines, and the
// neighbours' values the test sets.
class RecordingServiceFixture : public ::testing::Test {
 protected:
  RecordingServiceFixture() : scopedClock_(clock) {
    APIEnvironment::Settings settings{
        .makeSession = [this](HttpSessionConfiguration configuration,
                              HttpRequestAdapter adapter) -> std::unique_ptr<HttpSession> {
          auto made = std::make_unique<FakeHttpSession>(configuration, std::move(adapter));
          if (configuration.label == APIEnvironment::uploadSessionConfiguration().label) {
            storage = made.get();
          } else if (configuration.label == APIEnvironment::defaultSessionConfiguration().label) {
            json = made.get();
          }
          return made;
        }};
    settings.apiBase = "https://service.test/api";
    settings.webBase = "https://service.test";
    settings.account = std::make_shared<StaticAccountServices>("access-token");
    settings.preferredLocalizations = [] { return std::vector<std::string>{"en"}; };
    environment = std::make_shared<APIEnvironment>(std::move(settings));
    environment->defaultSession();
    environment->uploadSession();

    RecordingAPIService::Neighbours n;
    n.appShortVersion = [this] { return version.get(); };
    n.currentBuildNumber = [this] { return buildNumber.get(); };
    n.isMicrophoneEnabled = [this] { return microphone.get(); };
    n.isCameraEnabled = [this] { return camera.get(); };
    n.systemAudioEnabled = [this] { return systemAudio.get(); };
    n.handOffProjectId = [this] { return handOffProject.get(); };
    n.showWorkspaceNotice = [this](std::optional<std::string> message) {
      shownNotices.withLock([&](auto& list) { list.push_back(std::move(message)); });
    };
    service = std::make_shared<RecordingAPIService>(environment, std::move(n));
    answer(200, R"({"success":true})");
  }

  void TearDown() override { loop.runPending(); }

  // Every JSON call from now on gets this answer.
  void answer(int status, std::string body) {
    json->setResponder([status, body](const HttpRequest&) -> std::optional<FakeHttpSession::Reply> {
      return FakeHttpSession::Reply::status(status, body);
    });
  }

  template <typename T>
  T run(std::function<T()> call) {
    return runOnTask<T>(loop, [call](std::stop_token) { return call(); });
  }

  // Like `run`, letting virtual time pass whenever something waits on it
  // (the pipeline's retries).
  template <typename T>
  T runAdvancing(std::function<T()> call) {
    auto task = Task<T>::detached([call](std::stop_token) { return call(); });
    while (!task.isFinished()) {
      if (clock.pendingTimers() > 0) clock.advance(std::chrono::seconds(1));
      loop.runUntil([&] { return task.isFinished(); }, std::chrono::milliseconds(5));
    }
    loop.runPending();
    return task.value();
  }

  // The last JSON request's body.
  json::Json lastBody() const {
    const auto sent = json->sentRequests();
    if (sent.empty()) return nullptr;
    const auto* text = std::get_if<std::string>(&sent.back().body);
    return text && !text->empty() ? json::parse(*text) : json::Json();
  }
  HttpRequest lastRequest() const { return json->sentRequests().back(); }

  VirtualClock clock;
  MainLoop loop;
  LogCapture log;
  FakeHttpSession* json = nullptr;
  FakeHttpSession* storage = nullptr;
  std::shared_ptr<APIEnvironment> environment;
  std::shared_ptr<RecordingAPIService> service;

  LockedValue<std::optional<std::string>> version{std::string("2.4.1")};
  LockedValue<std::string> buildNumber{std::string("42")};
  LockedValue<bool> microphone{true};
  LockedValue<bool> camera{false};
  LockedValue<bool> systemAudio{false};
  LockedValue<std::optional<std::string>> handOffProject;
  LockedValue<std::vector<std::optional<std::string>>> shownNotices;

 private:
  ScopedClock scopedClock_;
};

}  // namespace quendix::test
