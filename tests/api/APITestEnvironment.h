#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/APIEnvironment.h"
#include "api/FakeAccountServices.h"
#include "api/RecordingShellServices.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/http/fake/FakeHttpSession.h"
#include "support/LogCapture.h"

namespace quendix::test {

// A fresh API environment per test: virtual time, a logger whose lines the
// test reads, a main loop the test pumps, the fake account and shell, and
// fake sessions that answer only when told.
class APITestEnvironment : public ::testing::Test {
 protected:
  APITestEnvironment() : scopedClock_(clock) {
    APIEnvironment::Settings settings{
        .makeSession = [this](HttpSessionConfiguration configuration,
                              HttpRequestAdapter adapter) -> std::unique_ptr<HttpSession> {
          auto made = std::make_unique<FakeHttpSession>(configuration, std::move(adapter));
          if (configuration.label == APIEnvironment::defaultSessionConfiguration().label) {
            session = made.get();
          } else if (configuration.label == APIEnvironment::plainSessionConfiguration().label) {
            plainSession = made.get();
          }
          return made;
        }};
    settings.apiBase = "https://service.test/api";
    settings.webBase = "https://service.test";
    settings.account = account;
    settings.shell = shell;
    settings.preferredLocalizations = [] { return std::vector<std::string>{"en"}; };
    environment = std::make_shared<APIEnvironment>(std::move(settings));
    environment->defaultSession();  // made now, so tests can talk to it
  }

  // Runs what the test left on the main queue, so nothing of this test
  // runs in the next one.
  void TearDown() override { loop.runPending(); }

  // Every line logged so far that contains `text`.
  std::vector<std::string> logLines(const std::string& text) const { return log_.lines(text); }
  std::string log() const { return log_.text(); }

  VirtualClock clock;
  MainLoop loop;
  std::shared_ptr<FakeAccountServices> account = std::make_shared<FakeAccountServices>();
  std::shared_ptr<RecordingShellServices> shell = std::make_shared<RecordingShellServices>();
  FakeHttpSession* session = nullptr;
  FakeHttpSession* plainSession = nullptr;
  std::shared_ptr<APIEnvironment> environment;

 private:
  ScopedClock scopedClock_;
  test::LogCapture log_;
};

}  // namespace quendix::test
