#include "platform/system_info/linux/XdgUrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>

#include "foundation/DispatchQueue.h"
#include "foundation/Task.h"
#include "platform/http/AddressPolicy.h"

extern char** environ;

namespace quendix {

namespace {

// The first of the child's exit and the grace period answers; the other is
// dropped.
struct Outcome {
  explicit Outcome(UrlOpener::Done done) : done(std::move(done)) {}
  void answer(bool accepted) {
    if (answered.exchange(true) || !done) return;
    DispatchQueue::main().async([done = done, accepted] { done(accepted); });
  }
  UrlOpener::Done done;
  std::atomic<bool> answered{false};
};

void refuse(UrlOpener::Done done) {
  if (done) DispatchQueue::main().async([done = std::move(done)] { done(false); });
}

}  // namespace

XdgUrlOpener::XdgUrlOpener(bool allowLoopbackHttp, std::string program)
    : allowLoopbackHttp_(allowLoopbackHttp), program_(std::move(program)) {}

bool XdgUrlOpener::open(const std::string& url, Done done) {
  if (!isOpenable(url, allowLoopbackHttp_)) {
    refuse(std::move(done));
    return false;
  }
  return handOff(url, std::move(done));
}

bool XdgUrlOpener::openFolder(const std::filesystem::path& folder, Done done) {
  // A relative path could read as an option of the opener.
  const std::string text = folder.string();
  if (!folder.is_absolute() || std::any_of(text.begin(), text.end(),
                                           [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
    refuse(std::move(done));
    return false;
  }
  return handOff(text, std::move(done));
}

bool XdgUrlOpener::handOff(const std::string& argument, Done done) {
  std::string program = program_;
  std::string copy = argument;
  char* argv[] = {program.data(), copy.data(), nullptr};
  pid_t child = -1;
  if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    refuse(std::move(done));
    return false;
  }
  auto outcome = std::make_shared<Outcome>(std::move(done));
  // xdg-open may stay until the browser quits; reap it off the caller's thread.
  Task<>::detached([child, outcome](std::stop_token) {
    int status = 0;
    pid_t reaped = -1;
    while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    outcome->answer(reaped == child && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  });
  DispatchQueue::main().asyncAfter(kAcceptedWhileRunning, [outcome] { outcome->answer(true); });
  return true;
}

}  // namespace quendix
