// A part whose PUT stalls with its connection open, against a loopback
// storage that stops reading: the transfer ends at the part's stall limit
// and the next attempt goes through, long before the upload session's
// 300 s request time-out.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/APIEnvironment.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "platform/http/HttpSession.h"
#include "support/LogCapture.h"
#include "upload/multipart/MultipartPartTransport.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// Storage on loopback whose first connection reads the request's head and
// then nothing more, keeping the connection open; later connections read
// the whole body and answer 200 with an ETag.
class StallingStorage {
 public:
  StallingStorage() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Small buffers, so that the client's send stops soon after the server
    // stops reading.
    const int small = 4096;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~StallingStorage() {
    stop_ = true;
    thread_.join();
    for (const auto& c : connections_) ::close(c.fd);
    ::close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/part?sig=x"; }
  int connections() const { return accepted_; }
  // Bytes of body the answered request carried.
  std::size_t answeredBody() const { return answeredBody_; }

 private:
  struct Connection {
    int fd;
    bool stalls;  // the first connection's
    bool stalled = false;
    std::string buffer{};
    // Once the head is read: the body's length, and how much of it came.
    std::optional<std::size_t> expected{};
    std::size_t bodyRead = 0;
  };

  void serve() {
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const auto& c : connections_)
        fds.push_back({c.fd, static_cast<short>(c.stalled ? 0 : POLLIN), 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (std::size_t i = 1; i < fds.size(); ++i) {
        auto& c = connections_[i - 1];
        if (c.stalled || !(fds[i].revents & POLLIN)) continue;
        char chunk[65536];
        const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
        if (n <= 0) continue;
        if (c.expected) {
          // The head is read: count the body without keeping it.
          c.bodyRead += static_cast<std::size_t>(n);
        } else {
          c.buffer.append(chunk, static_cast<std::size_t>(n));
          const auto headEnd = c.buffer.find("\r\n\r\n");
          if (headEnd == std::string::npos) continue;
          if (c.stalls) {
            c.stalled = true;  // the head is in; the body stays in the client's buffers
            continue;
          }
          const auto at = c.buffer.find("Content-Length: ");
          c.expected = at == std::string::npos ? 0 : std::stoul(c.buffer.substr(at + 16));
          c.bodyRead = c.buffer.size() - headEnd - 4;
        }
        if (c.bodyRead < *c.expected) continue;
        answeredBody_ = c.bodyRead;
        static constexpr std::string_view kAnswer =
            "HTTP/1.1 200 OK\r\nETag: \"e-1\"\r\nContent-Length: 0\r\n\r\n";
        [[maybe_unused]] auto sent = ::send(c.fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
        c.buffer.clear();
        c.expected.reset();
      }
      if (fds[0].revents & POLLIN) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          connections_.push_back({fd, accepted_ == 0});
          ++accepted_;
        }
      }
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<std::size_t> answeredBody_{0};
  std::vector<Connection> connections_;
  std::thread thread_;
};

TEST(StalledPart, AStalledPartEndsAtItsStallLimitAndIsSentAgain) {
  static_assert(kPartStallLimit < std::chrono::seconds(300) / 5,
                "a stalled part must end well before the session's request time-out");
  MainLoop loop;
  test::LogCapture log;
  StallingStorage storage;
  // The program's upload session, whose request time-out is 300 s. Its
  // adapter scales the parts' stall limit down to two seconds, so that the test
  // does not wait the real one out.
  auto session = HttpSession::makeSystemSession(
      APIEnvironment::uploadSessionConfiguration(), [](HttpRequest request) {
        EXPECT_EQ(request.stallLimit, std::chrono::milliseconds(kPartStallLimit));
        request.stallLimit = 2s;
        return request;
      });
  const std::string part(4 << 20, 'p');

  const auto started = std::chrono::steady_clock::now();
  auto put = Task<std::string>::detached([&](std::stop_token stop) {
    return putDataToS3PresignedWithRetry(*session, part, storage.url(), 1, "MainVideoLiveMultipart",
                                         stop);
  });
  ASSERT_TRUE(loop.runUntil([&] { return put.isFinished(); }, 60s));
  EXPECT_EQ(put.value(), "\"e-1\"");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_EQ(storage.connections(), 2);
  EXPECT_EQ(storage.answeredBody(), part.size());
  EXPECT_EQ(log.count("part 1 upload attempt 1/4 failed"), 1u);
}

}  // namespace
}  // namespace quendix
