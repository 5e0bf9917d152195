#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "platform/http/HttpSessionContract.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/fake/FakeHttpSession.h"

namespace quendix::test {
namespace {

// The fake session with a responder that plays the far end.
class FakeHarness final : public HttpSessionHarness {
 public:
  std::unique_ptr<HttpSession> makeSession(HttpRequestAdapter adapter) override {
    auto session =
        std::make_unique<FakeHttpSession>(HttpSessionConfiguration{}, std::move(adapter));
    session->setResponder(
        [script = script_](const HttpRequest& request) { return script->replyTo(request); });
    return session;
  }
  std::string url(const std::string& path) const override { return "https://fake.test" + path; }
  void answer(const std::string& path, int status, const std::string& body) override {
    std::lock_guard lock(script_->mutex);
    script_->replies[path] = FakeHttpSession::Reply::status(status, body);
  }
  void stall(const std::string& path) override {
    std::lock_guard lock(script_->mutex);
    script_->replies[path] = std::nullopt;
  }
  std::vector<ArrivedRequest> arrived() const override {
    std::lock_guard lock(script_->mutex);
    return script_->arrived;
  }

 private:
  // Shared with the responder, which every session made here calls.
  struct Script {
    std::mutex mutex;
    std::map<std::string, std::optional<FakeHttpSession::Reply>> replies;
    std::vector<ArrivedRequest> arrived;

    std::optional<FakeHttpSession::Reply> replyTo(const HttpRequest& request) {
      std::lock_guard lock(mutex);
      const std::string path = HttpUrl::parse(request.url)->path;
      const auto* body = std::get_if<std::string>(&request.body);
      arrived.push_back({std::string(httpMethodName(request.method)), path, request.headers,
                         body ? *body : std::string()});
      const auto it = replies.find(path);
      if (it == replies.end()) return FakeHttpSession::Reply::status(200);
      return it->second;
    }
  };
  std::shared_ptr<Script> script_ = std::make_shared<Script>();
};

INSTANTIATE_TEST_SUITE_P(Fake, HttpSessionContract,
                         ::testing::Values(HttpSessionBackend{
                             "Fake", [] { return std::make_unique<FakeHarness>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quendix::test
