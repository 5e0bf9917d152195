#pragma once

#include <memory>
#include <string>

namespace quendix {

// Opens a web address in the user's default browser.
//
// Only addresses that `AddressPolicy` allows are opened (https, and plain
// http to a loopback host for the local service of a developer build), and
// never one holding a space or a control character; anything else is
// refused. Returns whether the browser was asked; never waits for it.
// Thread-safe.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool open(const std::string& url) = 0;

  // Whether `url` may be opened under the rule above, with or without
  // loopback http.
  static bool isOpenable(const std::string& url, bool allowLoopbackHttp);

  // The desktop's opener (xdg-open). Created on first use.
  static std::shared_ptr<UrlOpener> system();
};

}  // namespace quendix
