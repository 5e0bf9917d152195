#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>

#include "platform/http/AddressPolicy.h"
#include "platform/http/HttpHeaders.h"
#include "platform/http/HttpUrl.h"
#include "platform/http/PathConnectivityMonitor.h"
#include "platform/http/linux/CurlFailureMapping.h"
#include "platform/network_status/fake/FakeNetworkPathMonitor.h"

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

TEST(AddressPolicy, HttpsEverywhereAndPlainHttpOnlyToLoopbackWhereAllowed) {
  struct Case {
    const char* address;
    bool strict;     // allowed without loopback http
    bool developer;  // allowed with it
  };
  const Case cases[] = {
      {"https://app.quendix.test/api", true, true},
      {"HTTPS://Storage.test/part?sig=s", true, true},
      {"http://127.0.0.1:8787/api", false, true},
      {"http://localhost/x", false, true},
      {"http://[::1]:9000/x", false, true},
      {"http://app.quendix.test/", false, false},
      {"http://127.0.0.1.evil.test/", false, false},
      {"http://user@127.0.0.1@evil.test/", false, false},
      {"http://evil.test#@127.0.0.1/", false, false},
      {"ftp://127.0.0.1/x", false, false},
      {"file:///etc/passwd", false, false},
      {"https://", false, false},
      {"127.0.0.1:8787/api", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddressPolicy{.allowsLoopbackHttp = false}.allows(c.address), c.strict) << c.address;
    EXPECT_EQ(AddressPolicy{.allowsLoopbackHttp = true}.allows(c.address), c.developer)
        << c.address;
  }
}

TEST(PathConnectivityMonitor, FollowsTheNetworkPathAndWakesAtEveryReport) {
  auto path = std::make_unique<FakeNetworkPathMonitor>();
  FakeNetworkPathMonitor& reports = *path;
  PathConnectivityMonitor monitor(std::move(path));
  ASSERT_TRUE(reports.isStarted());
  auto woken = [&] {
    pollfd wake{monitor.wakeFd(), POLLIN, 0};
    // Real time only as a safety net: the report lands at once.
    const bool readable = ::poll(&wake, 1, 5000) == 1;
    monitor.drain();
    return readable;
  };
  // Nothing is held back before the first report.
  EXPECT_TRUE(monitor.canReach("storage.test"));

  struct Step {
    NetworkPathStatus status;
    bool reachesRemote;
  };
  for (const Step step :
       {Step{NetworkPathStatus::unsatisfied, false}, Step{NetworkPathStatus::unsatisfied, false},
        Step{NetworkPathStatus::requiresConnection, false},
        Step{NetworkPathStatus::satisfied, true}}) {
    ASSERT_TRUE(reports.report(step.status));
    ASSERT_TRUE(woken()) << "a repeated report wakes too";
    EXPECT_EQ(monitor.canReach("storage.test"), step.reachesRemote);
    EXPECT_TRUE(monitor.canReach("127.0.0.1"));
    EXPECT_TRUE(monitor.canReach("localhost"));
  }
  pollfd wake{monitor.wakeFd(), POLLIN, 0};
  EXPECT_EQ(::poll(&wake, 1, 0), 0) << "drained";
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
