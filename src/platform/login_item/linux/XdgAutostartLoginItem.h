#pragma once

#include <filesystem>
#include <string>

#include "platform/login_item/LoginItem.h"

namespace quendix {

// The login item as a desktop entry in the user's XDG autostart folder,
// "<folder>/com.quendix.recorder.desktop", whose Exec= starts `program`.
// It counts as enabled when that file is ours (its Exec= is exactly the
// line we write for `program`) and does not say Hidden=true; turning it off
// removes the file. Written atomically, so a login never reads half a file.
class XdgAutostartLoginItem final : public LoginItem {
 public:
  static constexpr const char* kFileName = "com.quendix.recorder.desktop";

  // The program's: $XDG_CONFIG_HOME/autostart and /proc/self/exe.
  XdgAutostartLoginItem();
  XdgAutostartLoginItem(std::filesystem::path folder, std::filesystem::path program);

  bool isEnabled() const override;
  void setEnabled(bool enabled) override;
  std::string_view mechanism() const override { return "XDG autostart"; }

  std::filesystem::path file() const { return folder_ / kFileName; }

  // The Exec= value that starts `program` with no arguments: the path in
  // double quotes with the desktop-entry escapes. Throws quendix::Error for a
  // path an entry cannot carry (control characters).
  static std::string execValue(const std::filesystem::path& program);

 private:
  std::filesystem::path folder_;
  std::filesystem::path program_;
};

}  // namespace quendix
