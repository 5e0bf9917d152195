#include <gtest/gtest.h>

#include "upload/RecordingServiceFixture.h"

namespace quendix {
namespace {

using test::RecordingServiceFixture;
using Reply = FakeHttpSession::Reply;

class PresignedFilePut : public RecordingServiceFixture {
 protected:
  void put(const std::string& url, std::function<void(double)> onProgress = {}) {
    UploadUrlInfo info{url, "recordings/r/events.json", "2030-01-01T00:00:00Z"};
    run<int>([&] {
      service->putFile(file, info, "application/json", onProgress);
      return 0;
    });
  }

  test::ScratchFolder dir;
  std::filesystem::path file = dir / "events.json";
};

TEST_F(PresignedFilePut, StreamsTheFileWithOnlyItsContentType) {
  test::writeFile(file, "[]");
  storage->setResponder(
      [](const HttpRequest&) -> std::optional<Reply> { return Reply::status(200); });
  put("https://storage.test/b/events.json?X-Signature=SECRET");
  const auto sent = storage->sentRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, HttpMethod::put);
  EXPECT_EQ(sent[0].url, "https://storage.test/b/events.json?X-Signature=SECRET");
  EXPECT_EQ(sent[0].headers, HttpHeaders({{"Content-Type", "application/json"}}));
  EXPECT_EQ(std::get<FileBody>(sent[0].body).path, file);
}

TEST_F(PresignedFilePut, JudgesTheAnswer) {
  struct Case {
    const char* name;
    Reply reply;
    std::optional<APIError::Kind> error;  // none: success
  };
  Reply silent;  // neither an answer nor a failure
  const Case cases[] = {
      {"200 with an empty body", Reply::status(200), std::nullopt},
      {"204", Reply::status(204), std::nullopt},
      {"403 of an expired address", Reply::status(403, "Request has expired"),
       APIError::Kind::networkError},
      {"unreadable file", Reply::failed(HttpFailure::Kind::fileUnreadable),
       APIError::Kind::networkError},
      {"time-out", Reply::failed(HttpFailure::Kind::timedOut), APIError::Kind::networkError},
      {"no answer", silent, APIError::Kind::invalidResponse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = c.reply;
    storage->setResponder([reply](const HttpRequest&) -> std::optional<Reply> { return reply; });
    try {
      put("https://storage.test/b/events.json?sig=1");
      EXPECT_FALSE(c.error.has_value());
    } catch (const APIError& e) {
      ASSERT_TRUE(c.error.has_value()) << e.debugDescription();
      EXPECT_EQ(e.kind(), *c.error);
    }
  }
  EXPECT_EQ(storage->sentCount(), std::size(cases)) << "one attempt each, no retry";
}

TEST_F(PresignedFilePut, RefusedAddressesSendNothing) {
  struct Case {
    const char* url;
    std::string message;
  };
  const Case cases[] = {
      {"https://storage.test/a file.json?sig=SECRET", "Invalid presigned URL"},
      {"https://storage.test/a\"b", "Invalid presigned URL"},
      {"https://storage.test/%zz", "Invalid presigned URL"},
      {"", "Invalid presigned URL"},
      {"http://storage.test/b/events.json?sig=SECRET",
       "Refusing to upload over an unencrypted connection to http://storage.test. Storage "
       "addresses must use https."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    try {
      put(c.url);
      ADD_FAILURE() << "no error";
    } catch (const APIError& e) {
      EXPECT_EQ(e, APIError::custom(c.message));
    }
  }
  EXPECT_EQ(storage->sentCount(), 0u);
  EXPECT_EQ(log.text().find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace quendix
