#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Required.h"

namespace quendix {

// Hands a web address or a local folder to the desktop: the address to the
// user's default browser, the folder to the file manager.
//
// Only addresses that `AddressPolicy` allows are opened (https, and plain
// http to a loopback host for the local service of a developer build), and
// never one holding a space or a control character; anything else is
// refused. A folder must be an absolute path. Thread-safe; never waits for
// the desktop.
class UrlOpener {
 public:
  // Whether the desktop took the address or folder: called once, on the
  // main queue, with false when it was refused, could not be handed on, or
  // the desktop's opener did not end in success, however long it took.
  // Required: every caller tells the user what did not open.
  using Done = std::function<void(bool accepted)>;

  virtual ~UrlOpener() = default;
  // Returns whether the hand-off started; `done` follows later either way.
  virtual bool open(const std::string& url, Required<Done> done) = 0;
  virtual bool openFolder(const std::filesystem::path& folder, Required<Done> done) = 0;

  // Whether `url` may be opened under the rule above, with or without
  // loopback http.
  static bool isOpenable(const std::string& url, bool allowLoopbackHttp);
};

}  // namespace quendix
