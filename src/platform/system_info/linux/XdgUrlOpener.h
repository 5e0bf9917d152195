#pragma once

#include <string>

#include "platform/system_info/UrlOpener.h"

namespace quendix {

// Hands the address or folder to `xdg-open` as its only argument (spawned
// directly, no shell, so nothing in it is interpreted as a command). The
// child is reaped on a task thread: exit status 0 means taken, any other
// (xdg-open's 3: no program found for it) refused.
class XdgUrlOpener final : public UrlOpener {
 public:
  explicit XdgUrlOpener(bool allowLoopbackHttp, std::string program = "xdg-open");
  using UrlOpener::open;
  bool open(const std::string& url, Done done) override;
  bool openFolder(const std::filesystem::path& folder, Done done) override;

 private:
  bool handOff(const std::string& argument, Done done);

  const bool allowLoopbackHttp_;
  const std::string program_;
};

}  // namespace quendix
