#include "platform/system_info/linux/XdgUrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

#include "foundation/DispatchQueue.h"
#include "foundation/Task.h"

extern char** environ;

namespace quendix {

namespace {

void answer(const UrlOpener::Done& done, bool accepted) {
  DispatchQueue::main().async([done, accepted] { done(accepted); });
}

}  // namespace

XdgUrlOpener::XdgUrlOpener(bool allowLoopbackHttp, std::string program)
    : XdgUrlOpener(allowLoopbackHttp, std::move(program), &XdgUrlOpener::spawnAndReap) {}

XdgUrlOpener::XdgUrlOpener(bool allowLoopbackHttp, std::string program, Launch launch)
    : allowLoopbackHttp_(allowLoopbackHttp),
      program_(std::move(program)),
      launch_(std::move(launch)) {}

bool XdgUrlOpener::open(const std::string& url, Required<Done> done) {
  if (!isOpenable(url, allowLoopbackHttp_)) {
    answer(done.get(), false);
    return false;
  }
  return handOff(url, done.get());
}

bool XdgUrlOpener::openFolder(const std::filesystem::path& folder, Required<Done> done) {
  // A relative path could read as an option of the opener.
  const std::string text = folder.string();
  if (!folder.is_absolute() || std::any_of(text.begin(), text.end(),
                                           [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
    answer(done.get(), false);
    return false;
  }
  return handOff(text, done.get());
}

bool XdgUrlOpener::handOff(const std::string& argument, const Done& done) {
  // No deadline: the system's xdg-open takes about 5 s to give up when no
  // file manager is installed, and a loaded machine slows a browser's start
  // as much; a late "it did not open" is still worth saying.
  if (!launch_({program_, argument}, [done](bool succeeded) { answer(done, succeeded); })) {
    answer(done, false);
    return false;
  }
  return true;
}

bool XdgUrlOpener::spawnAndReap(const std::vector<std::string>& argv,
                                std::function<void(bool succeeded)> exited) {
  std::vector<std::string> copies = argv;
  std::vector<char*> args;
  for (auto& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t child = -1;
  if (args.size() < 2 ||
      ::posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0)
    return false;
  // xdg-open may stay until the browser quits; reap it off the caller's thread.
  Task<>::detached([child, exited = std::move(exited)](std::stop_token) {
    int status = 0;
    pid_t reaped = -1;
    while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    exited(reaped == child && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  });
  return true;
}

}  // namespace quendix
