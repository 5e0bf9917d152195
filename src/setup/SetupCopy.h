#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/SetupPermission.h"

// The setup window's texts, read by its rows' presentation and its view.
// X11 cannot tell a password field from any other, so no text here may
// promise that typing into one is left out.
namespace quendix::setup::SetupCopy {

inline constexpr const char* kAgreementSummary =
    "Only while you record: your screen, the audio you choose, your camera if on, and your "
    "clicks and typed text. Typed text is partly masked, but password fields can\u2019t be told "
    "apart. Everything uploads to your Quendix workspace.";
inline constexpr const char* kAgreementCheckbox =
    "I agree to Quendix recording this while I record.";
inline constexpr const char* kAgreementSpoken =
    "I agree to Quendix recording this while I record. Required.";

// The button of a check that failed: there is no settings program to send
// the user to, so it runs the checks again.
inline constexpr const char* kCheckAgain = "Check Again";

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
// What failed in the check behind the permission and what the user can do.
std::string permissionProblem(SetupPermission permission);
std::string permissionSubtitle(SetupPermission permission, SetupPermissionStatus status);
// Says what failed when a check did, and always ends with the reason.
std::string permissionSpokenLabel(SetupPermission permission, SetupPermissionStatus status);

}  // namespace quendix::setup::SetupCopy
