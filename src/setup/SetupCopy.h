#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/SetupPermission.h"

namespace quendix::setup::SetupCopy {

// One titled paragraph of the recording agreement's details.
struct Detail {
  std::string title;
  std::string body;
  friend bool operator==(const Detail&, const Detail&) = default;
};
const std::vector<Detail>& agreementDetails();

bool isOptional(SetupPermission permission);
// The info popover's text; none for the optional permissions.
std::optional<std::string> permissionInfo(SetupPermission permission);
std::string permissionSubtitle(SetupPermission permission, SetupPermissionStatus status);
// Always ends with the reason, whatever the subtitle shows.
std::string permissionSpokenLabel(SetupPermission permission, SetupPermissionStatus status);

}  // namespace quendix::setup::SetupCopy
