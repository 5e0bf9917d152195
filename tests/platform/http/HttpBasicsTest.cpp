#include <gtest/gtest.h>

#include <cerrno>

#include "platform/http/HttpHeaders.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/linux/CurlFailureMapping.h"

namespace quendix {
namespace {

TEST(HttpHeaders, NamesMatchWhateverTheirLetterCaseAndOrderIsKept) {
  HttpHeaders headers{{"etag", "\"abc\""}, {"Content-Type", "application/json"}};
  EXPECT_EQ(headers.value("ETag"), "\"abc\"");
  EXPECT_EQ(headers.value("CONTENT-TYPE"), "application/json");
  EXPECT_FALSE(headers.value("Authorization"));

  headers.add("X-Trace", "1");
  headers.add("x-trace", "2");
  headers.set("X-TRACE", "3");  // replaces both, keeps the first one's place
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers.fields()[2], (HttpHeaders::Field{"X-TRACE", "3"}));
  EXPECT_TRUE(headers.remove("x-Trace"));
  EXPECT_FALSE(headers.remove("x-trace"));
  EXPECT_EQ(headers, (HttpHeaders{{"ETAG", "\"abc\""}, {"content-type", "application/json"}}));
}

TEST(HttpUrl, ParsesAddressesAndShowsThemWithoutSecretsForLogs) {
  const auto url =
      HttpUrl::parse("HTTPS://user:pw@Bucket.Storage.test:8443/part/7?X-Amz-Signature=s#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "bucket.storage.test");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/part/7");
  EXPECT_EQ(url->query, "X-Amz-Signature=s");
  EXPECT_EQ(HttpUrl::forLog("https://user:pw@b.test/p?sig=secret#frag"), "https://b.test/p");
  EXPECT_EQ(HttpUrl::forLog("http://[::1]:8080/x?q=1"), "http://[::1]:8080/x");
  EXPECT_EQ(HttpUrl::forLog("no address?token=secret"), "<invalid address>");
  for (const char* bad : {"", "/relative", "https://", "https://host:99999/", "1http://x"}) {
    EXPECT_FALSE(HttpUrl::parse(bad)) << bad;
  }
  for (const char* loop : {"127.0.0.1", "127.8.9.1", "localhost", "::1"}) {
    EXPECT_TRUE(HttpUrl::isLoopbackHost(loop)) << loop;
  }
  for (const char* remote : {"128.0.0.1", "example.test", "::2", "localhost.evil.test"}) {
    EXPECT_FALSE(HttpUrl::isLoopbackHost(remote)) << remote;
  }
}

TEST(CurlFailureMapping, LibcurlFailuresMapOntoTheKindsCallersTellApart) {
  using K = HttpFailure::Kind;
  struct Case {
    CURLcode code;
    long osErrno;
    bool reachable = false;
    K kind;
  };
  const Case cases[] = {
      {.code = CURLE_COULDNT_RESOLVE_HOST,
       .osErrno = 0,
       .reachable = true,
       .kind = K::dnsLookupFailed},
      {.code = CURLE_COULDNT_RESOLVE_HOST, .osErrno = 0, .kind = K::notConnected},
      {.code = CURLE_COULDNT_CONNECT,
       .osErrno = ECONNREFUSED,
       .reachable = true,
       .kind = K::cannotConnect},
      {.code = CURLE_COULDNT_CONNECT,
       .osErrno = ENETUNREACH,
       .reachable = true,
       .kind = K::notConnected},
      {.code = CURLE_COULDNT_CONNECT, .osErrno = ECONNREFUSED, .kind = K::notConnected},
      {.code = CURLE_OPERATION_TIMEDOUT, .osErrno = 0, .reachable = true, .kind = K::timedOut},
      {.code = CURLE_GOT_NOTHING, .osErrno = 0, .reachable = true, .kind = K::connectionLost},
      {.code = CURLE_PARTIAL_FILE, .osErrno = 0, .reachable = true, .kind = K::connectionLost},
      {.code = CURLE_RECV_ERROR,
       .osErrno = ECONNRESET,
       .reachable = true,
       .kind = K::connectionLost},
      {.code = CURLE_SEND_ERROR, .osErrno = EPIPE, .reachable = true, .kind = K::connectionLost},
      {.code = CURLE_PEER_FAILED_VERIFICATION,
       .osErrno = 0,
       .reachable = true,
       .kind = K::secureConnectionFailed},
      {.code = CURLE_SSL_CONNECT_ERROR,
       .osErrno = 0,
       .reachable = true,
       .kind = K::secureConnectionFailed},
      {.code = CURLE_URL_MALFORMAT, .osErrno = 0, .reachable = true, .kind = K::badURL},
      {.code = CURLE_UNSUPPORTED_PROTOCOL, .osErrno = 0, .reachable = true, .kind = K::badURL},
      {.code = CURLE_ABORTED_BY_CALLBACK, .osErrno = 0, .reachable = true, .kind = K::cancelled},
      {.code = CURLE_READ_ERROR, .osErrno = 0, .reachable = true, .kind = K::fileUnreadable},
      {.code = CURLE_TOO_MANY_REDIRECTS,
       .osErrno = 0,
       .reachable = true,
       .kind = K::tooManyRedirects},
      {.code = CURLE_OUT_OF_MEMORY, .osErrno = 0, .reachable = true, .kind = K::other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(curl::failureKind(c.code, c.osErrno, c.reachable), c.kind)
        << curl_easy_strerror(c.code) << " errno " << c.osErrno;
  }
  const auto failure = curl::makeFailure(CURLE_PARTIAL_FILE, 0, true);
  EXPECT_EQ(failure.backendCode, CURLE_PARTIAL_FILE);
  EXPECT_NE(failure.description.find("lost"), std::string::npos);
}

}  // namespace
}  // namespace quendix
