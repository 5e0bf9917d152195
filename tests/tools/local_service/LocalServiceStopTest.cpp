// The local service as a process: SIGTERM ends it within two seconds
// whatever its clients are doing, so that the next run finds its port free.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchFolder.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// The service process on a free port, its output read from a pipe.
class ServiceProcess {
 public:
  explicit ServiceProcess(const std::filesystem::path& dataDir) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      const std::string data = dataDir.string();
      ::execl(QUENDIX_LOCAL_SERVICE, QUENDIX_LOCAL_SERVICE, "--port", "0", "--data-dir",
              data.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    output_ = ::fdopen(out[0], "r");
    char line[256];
    while (output_ != nullptr && std::fgets(line, sizeof line, output_) != nullptr) {
      const std::string text(line);
      const auto at = text.rfind(':');
      if (text.starts_with("listening on ") && at != std::string::npos) {
        port_ = std::stoi(text.substr(at + 1));
        break;
      }
    }
  }
  ~ServiceProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) std::fclose(output_);
  }

  int port() const { return port_; }

  // SIGTERM, then how long the process took to end (nothing when it had
  // not ended after `patience`) and whether it ended with status 0.
  std::optional<std::chrono::milliseconds> terminate(std::chrono::milliseconds patience,
                                                     bool& cleanExit) {
    const auto sent = std::chrono::steady_clock::now();
    ::kill(pid_, SIGTERM);
    while (std::chrono::steady_clock::now() - sent < patience) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        cleanExit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - sent);
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  int port_ = 0;
  bool exited_ = false;
};

// A client connection to the service that sends `text` and keeps the
// connection open.
class Client {
 public:
  Client(int port, const std::string& text) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to the service");
    if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
      throw std::runtime_error("cannot send to the service");
  }
  ~Client() { ::close(fd_); }
  // Reads until `part` arrived or the connection ended.
  bool receive(const std::string& part) {
    std::string got;
    char chunk[4096];
    while (got.find(part) == std::string::npos) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  int fd_ = -1;
};

std::string request(const std::string& head, const std::string& body = {}) {
  return head + "\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nContent-Type: application/json\r\n\r\n" + body;
}

TEST(LocalServiceStop, SigtermEndsTheServiceWithinTwoSecondsWhateverItsClientsDo) {
  struct Case {
    const char* name;
    // Sets the clients up; they stay open until the service has ended.
    std::function<std::vector<std::unique_ptr<Client>>(int port)> clients;
  };
  const Case cases[] = {
      {"an upload whose body is still coming",
       [](int port) {
         std::vector<std::unique_ptr<Client>> open;
         open.push_back(std::make_unique<Client>(
             port,
             "PUT /__test/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: video/mp4\r\n"
             "Content-Length: 104857600\r\n\r\n" +
                 std::string(256 * 1024, 'v')));
         return open;
       }},
      {"an answer held back by a fault",
       [](int port) {
         std::vector<std::unique_ptr<Client>> open;
         Client fault(port, request("POST /__control/faults HTTP/1.1",
                                    R"([{"method":"*","path":"/__test/echo","delay_ms":60000}])"));
         EXPECT_TRUE(fault.receive("\r\n\r\n"));
         open.push_back(std::make_unique<Client>(port, request("GET /__test/echo HTTP/1.1")));
         return open;
       }},
      {"a connection kept alive after its answer",
       [](int port) {
         std::vector<std::unique_ptr<Client>> open;
         open.push_back(std::make_unique<Client>(port, request("GET /__control/stats HTTP/1.1")));
         EXPECT_TRUE(open.back()->receive("}"));
         return open;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder scratch;
    ServiceProcess service(scratch / "data");
    ASSERT_GT(service.port(), 0) << "the service did not start";
    const auto clients = c.clients(service.port());
    // The requests are in the service's hands.
    std::this_thread::sleep_for(300ms);
    bool cleanExit = false;
    const auto took = service.terminate(10s, cleanExit);
    ASSERT_TRUE(took.has_value()) << "still running 10 s after SIGTERM";
    EXPECT_LT(*took, 2s);
    EXPECT_TRUE(cleanExit);
  }
}

}  // namespace
}  // namespace quendix
