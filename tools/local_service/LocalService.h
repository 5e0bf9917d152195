#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "local_service/LocalServiceModule.h"
#include "local_service/ServiceState.h"

namespace quendix::local_service {

// A stand-in of the Quendix service on loopback, for integration tests and
// developer builds: it speaks the service's HTTP API (envelopes, error
// answers, auth, problem reports; later modules add more), keeps what it
// receives on disk, and misbehaves on request (faults).
//
// In a test:
//
//   LocalService service({.dataDir = scratch});
//   service.start();                               // a free port on 127.0.0.1
//   auto tokens = service.state().tokens.issue("user-1");
//   service.state().faults.add(Fault::status("GET", "/api/.*", 503));
//   ... point the client at service.apiBase() ...
//
// Requests are served on a pool of worker threads; `stop` (or the
// destructor) waits for the server to finish.
class LocalService {
 public:
  struct Options {
    // Where uploads and request records go; empty keeps nothing on disk.
    std::filesystem::path dataDir;
    std::string host = "127.0.0.1";
    // 0 picks a free port.
    int port = 0;
    // Team and user endpoints want a valid access token.
    bool requireAuth = true;
    // Worker threads: more than any client opens connections at once, so
    // the service itself never caps concurrency in a test.
    int workerThreads = 32;
  };

  explicit LocalService(Options options);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // Adds a module of endpoints; call before `start`.
  void addModule(std::unique_ptr<LocalServiceModule> module);

  // Binds and starts serving; returns the port. Throws quendix::Error when
  // the address cannot be bound.
  int start();
  void stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>", and the same followed by "/api".
  std::string baseURL() const;
  std::string apiBase() const;

  ServiceState& state() { return *state_; }

 private:
  struct Server;
  Options options_;
  std::unique_ptr<ServiceState> state_;
  std::vector<std::unique_ptr<LocalServiceModule>> modules_;
  std::unique_ptr<Server> server_;
  int port_ = 0;
};

}  // namespace quendix::local_service
