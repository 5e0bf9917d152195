#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/system_info/UrlOpener.h"

namespace quendix {

// Hands the address or folder to `xdg-open` as its only argument (spawned
// directly, no shell, so nothing in it is interpreted as a command). The
// answer is the child's exit, however late it comes: status 0 means taken,
// anything else (xdg-open's 3: no program found for it) refused. An opener
// that runs the browser itself answers when the browser quits.
class XdgUrlOpener final : public UrlOpener {
 public:
  // Starts `argv` and calls `exited` once, on any thread, with whether it
  // exited with status 0; false when it could not be started (then
  // `exited` is never called).
  using Launch = std::function<bool(const std::vector<std::string>& argv,
                                    std::function<void(bool succeeded)> exited)>;

  explicit XdgUrlOpener(bool allowLoopbackHttp, std::string program = "xdg-open");
  // Tests hand in their own child processes.
  XdgUrlOpener(bool allowLoopbackHttp, std::string program, Launch launch);
  bool open(const std::string& url, Required<Done> done) override;
  bool openFolder(const std::filesystem::path& folder, Required<Done> done) override;

  // The system's children: posix_spawnp, reaped on a task thread.
  static bool spawnAndReap(const std::vector<std::string>& argv,
                           std::function<void(bool succeeded)> exited);

 private:
  bool handOff(const std::string& argument, const Done& done);

  const bool allowLoopbackHttp_;
  const std::string program_;
  const Launch launch_;
};

}  // namespace quendix
