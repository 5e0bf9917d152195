#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/AccountServices.h"
#include "api/AppShellServices.h"
#include "api/TokenRefreshCoordinator.h"
#include "foundation/Required.h"
#include "platform/http/HttpSession.h"

namespace quendix {

// Everything the service classes share: the service's two base addresses,
// the HTTP sessions, the account and shell collaborators, the single-flight
// token refresh, and the process-wide sign-out guard.
//
// The program makes one at start-up, with its account and shell services,
// and hands it to every service it makes; tests build their own for the
// services they test, so nothing leaks between tests.
//
// Sessions are made on first use, once, from whichever thread asks first;
// they are never replaced. Thread-safe.
class APIEnvironment {
 public:
  using SessionFactory =
      std::function<std::unique_ptr<HttpSession>(HttpSessionConfiguration, HttpRequestAdapter)>;

  struct Settings {
    // The build's settings (CMake cache variables QUENDIX_API_BASE and
    // QUENDIX_WEB_BASE) unless a test points elsewhere.
    std::string apiBase = buildAPIBase();
    std::string webBase = buildWebBase();
    // Null: a stand-in that is always signed out.
    std::shared_ptr<AccountServices> account{};
    // Null: nobody is told (a tool without a shell).
    std::shared_ptr<AppShellServices> shell{};
    // Makes the sessions: the program's HTTP backend, a fake in tests.
    Required<SessionFactory> makeSession;
    // What the sessions judge reachability by; null watches nothing (every
    // host counts as reachable). The program's is over the machine's
    // network path.
    std::shared_ptr<ConnectivityMonitor> connectivity{};
    // The user's preferred localizations; the environment's by default.
    std::function<std::vector<std::string>()> preferredLocalizations{};
    // Null: one built on `account` (its refresh and its stored token).
    std::shared_ptr<TokenRefreshCoordinator> tokenRefreshCoordinator{};
  };

  explicit APIEnvironment(Settings settings);
  ~APIEnvironment();
  APIEnvironment(const APIEnvironment&) = delete;
  APIEnvironment& operator=(const APIEnvironment&) = delete;

  static std::string buildAPIBase();
  static std::string buildWebBase();

  const std::string& apiBase() const { return settings_.apiBase; }
  const std::string& webBase() const { return settings_.webBase; }

  // The session of every JSON call: 60 s request and resource time-outs, 6
  // connections per host, waits for connectivity, multiplexing on.
  HttpSession& defaultSession();
  // The session of every PUT to a presigned storage address: 300 s request
  // time-out, 4 h resource time-out, 2 connections per host, fails at once
  // without a network.
  HttpSession& uploadSession();
  // A session with the HTTP client's plain defaults and no adapter (the
  // problem report sends on it).
  HttpSession& plainSession();

  static HttpSessionConfiguration defaultSessionConfiguration();
  static HttpSessionConfiguration uploadSessionConfiguration();
  static HttpSessionConfiguration plainSessionConfiguration();

  // The Accept-Language adapter of the default and upload sessions.
  HttpRequestAdapter languageAdapter() const;

  AccountServices& account() const { return *settings_.account; }
  AppShellServices* shell() const { return settings_.shell.get(); }
  TokenRefreshCoordinator& tokenRefreshCoordinator() const { return *coordinator_; }

  // The sign-out guard: true from a sign-out until its reset 10 s later.
  // Read and written only under `authFailureLock`.
  std::mutex authFailureLock;
  bool authFailureHandled = false;

 private:
  HttpSession& lazySession(std::once_flag& once, std::unique_ptr<HttpSession>& slot,
                           HttpSessionConfiguration configuration, HttpRequestAdapter adapter);

  Settings settings_;
  std::shared_ptr<TokenRefreshCoordinator> coordinator_;
  std::once_flag defaultOnce_, uploadOnce_, plainOnce_;
  std::unique_ptr<HttpSession> defaultSession_, uploadSession_, plainSession_;
};

}  // namespace quendix
