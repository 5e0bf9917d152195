#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

#include "account/AccountTestSupport.h"
#include "account/AuthAPIService.h"
#include "account/AuthAccountServices.h"
#include "api/APIEnvironment.h"
#include "foundation/Task.h"
#include "platform/http/fake/FakeHttpSession.h"

namespace quendix::test {

// An auth session whose endpoints are the real auth client, on an API
// environment whose sessions are fake: each request goes to `respond`
// (which may leave it pending) and is kept for inspection.
class ApiFixture : public AuthFixture {
 protected:
  using Reply = FakeHttpSession::Reply;

  ApiFixture() {
    APIEnvironment::Settings settings{
        .makeSession = [this](HttpSessionConfiguration configuration,
                              HttpRequestAdapter adapter) -> std::unique_ptr<HttpSession> {
          auto session =
              std::make_unique<FakeHttpSession>(std::move(configuration), std::move(adapter));
          session->setResponder([this](const HttpRequest& request) -> std::optional<Reply> {
            std::function<std::optional<Reply>(const HttpRequest&)> respond;
            {
              std::lock_guard lock(mutex_);
              sent_.push_back(request);
              respond = respond_;
            }
            return respond ? respond(request) : std::nullopt;
          });
          std::lock_guard lock(mutex_);
          sessions_.push_back(session.get());
          return session;
        }};
    settings.apiBase = "https://api.quendix.test/api";
    settings.webBase = "https://app.quendix.test";
    settings.account = std::make_shared<AuthAccountServices>(
        auth_, keychain_, [this]() -> AuthAPIService& { return *api_; });
    settings.preferredLocalizations = [] { return std::vector<std::string>{"en"}; };
    environment_ = std::make_shared<APIEnvironment>(std::move(settings));
    api_ = std::make_unique<AuthAPIService>(auth_, keychain_, environment_);
  }
  ~ApiFixture() override { loop_.runPending(); }

  AuthService::Dependencies apiDependencies() {
    auto deps = dependencies();
    deps.endpoints = [this]() -> AuthServiceEndpoints* { return api_.get(); };
    return deps;
  }

  static Reply json(int status, const std::string& body) {
    return Reply::status(status, body, HttpHeaders{{"Content-Type", "application/json"}});
  }
  void respond(std::function<std::optional<Reply>(const HttpRequest&)> respond) {
    std::lock_guard lock(mutex_);
    respond_ = std::move(respond);
  }
  std::vector<HttpRequest> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::vector<HttpRequest> sentTo(const std::string& pathPart) const {
    std::vector<HttpRequest> out;
    for (const auto& r : sent()) {
      if (r.url.find(pathPart) != std::string::npos) out.push_back(r);
    }
    return out;
  }
  static json::Json bodyOf(const HttpRequest& request) {
    const auto* text = std::get_if<std::string>(&request.body);
    return text ? json::Json::parse(*text) : json::Json();
  }
  static bool hasBody(const HttpRequest& request) {
    return !std::holds_alternative<std::monostate>(request.body);
  }
  FakeHttpSession* defaultSession() {
    return static_cast<FakeHttpSession*>(&environment_->defaultSession());
  }

  // Runs a blocking service call on a task while the main loop turns.
  template <typename T>
  T await(std::function<T()> call) {
    auto task = Task<T>::detached([call](std::stop_token) { return call(); });
    EXPECT_TRUE(loop_.runUntil([&] { return task.isFinished(); }));
    return task.value();
  }
  template <typename T>
  std::optional<APIError> awaitError(std::function<T()> call) {
    try {
      await<T>(call);
    } catch (const APIError& error) {
      return error;
    }
    return std::nullopt;
  }

  mutable std::mutex mutex_;
  std::function<std::optional<Reply>(const HttpRequest&)> respond_;
  std::vector<HttpRequest> sent_;
  std::vector<FakeHttpSession*> sessions_;
  AuthService auth_{apiDependencies()};
  std::shared_ptr<APIEnvironment> environment_;
  std::unique_ptr<AuthAPIService> api_;
};

}  // namespace quendix::test
