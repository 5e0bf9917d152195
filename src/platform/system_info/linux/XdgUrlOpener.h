#pragma once

#include <string>

#include "platform/system_info/UrlOpener.h"

namespace quendix {

// Hands the address to `xdg-open` as its only argument (spawned directly,
// no shell, so nothing in the address is interpreted as a command). The
// child is reaped on a task thread; its exit status is not waited for.
class XdgUrlOpener final : public UrlOpener {
 public:
  explicit XdgUrlOpener(bool allowLoopbackHttp, std::string program = "xdg-open");
  bool open(const std::string& url) override;

 private:
  const bool allowLoopbackHttp_;
  const std::string program_;
};

}  // namespace quendix
