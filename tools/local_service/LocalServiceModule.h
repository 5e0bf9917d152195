#pragma once

namespace quendix::local_service {

class Router;

// A group of endpoints of the local service. Each area of the service API
// (auth, problem reports, recordings, storage, ...) is one module in files
// of its own; `LocalService` installs the built-in ones and any added
// before `start`.
class LocalServiceModule {
 public:
  virtual ~LocalServiceModule() = default;
  // Registers the module's endpoints. Called once, before serving starts.
  virtual void install(Router& router) = 0;
};

}  // namespace quendix::local_service
