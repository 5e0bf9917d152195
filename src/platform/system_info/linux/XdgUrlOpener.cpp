#include "platform/system_info/linux/XdgUrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include "foundation/Task.h"
#include "platform/http/AddressPolicy.h"

extern char** environ;

namespace quendix {

XdgUrlOpener::XdgUrlOpener(bool allowLoopbackHttp, std::string program)
    : allowLoopbackHttp_(allowLoopbackHttp), program_(std::move(program)) {}

bool XdgUrlOpener::open(const std::string& url) {
  if (!isOpenable(url, allowLoopbackHttp_)) return false;
  std::string program = program_;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = -1;
  if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open may stay until the browser quits; reap it off the caller's thread.
  Task<>::detached([child](std::stop_token) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  });
  return true;
}

std::shared_ptr<UrlOpener> UrlOpener::system() {
  static const std::shared_ptr<UrlOpener> opener =
      std::make_shared<XdgUrlOpener>(AddressPolicy::ofThisBuild().allowsLoopbackHttp);
  return opener;
}

}  // namespace quendix
