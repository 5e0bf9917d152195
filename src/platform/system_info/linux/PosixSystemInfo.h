#pragma once

#include <filesystem>

#include "platform/system_info/SystemInfo.h"

namespace quendix {

// The full name is the first comma-separated field of the user's GECOS
// entry in the password database (getpwuid_r), else the login name. The
// model comes from the DMI tables under /sys/class/dmi/id: the product name,
// except on machines whose vendor puts a part number there and the model in
// the product version (LENOVO), where the version is used when it is set.
// Trailing white space (the files end in a line feed) is dropped.
class PosixSystemInfo final : public SystemInfo {
 public:
  explicit PosixSystemInfo(std::filesystem::path dmiFolder = "/sys/class/dmi/id");

  std::string fullUserName() const override;
  std::optional<std::string> machineModel() const override;

 private:
  std::filesystem::path dmiFolder_;
};

}  // namespace quendix
