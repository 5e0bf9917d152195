#include "setup/SetupPermissionRow.h"

#include "setup/SetupCopy.h"

namespace quendix::setup {

design::HUDIcon permissionIcon(SetupPermission permission) {
  switch (permission) {
    case SetupPermission::screenRecording:
      return design::HUDIcon::area;
    case SetupPermission::accessibility:
      return design::HUDIcon::accessibility;
    case SetupPermission::inputMonitoring:
      return design::HUDIcon::keyboard;
    case SetupPermission::microphone:
      return design::HUDIcon::mic;
    case SetupPermission::camera:
      return design::HUDIcon::camera;
  }
  return design::HUDIcon::area;
}

SetupPermissionRowPresentation presentPermissionRow(SetupPermission permission,
                                                    SetupPermissionStatus status, bool isNextStep,
                                                    bool suggestsRestart) {
  using Status = SetupPermissionStatus;
  using Row = SetupPermissionRowPresentation;
  const bool optional = SetupCopy::isOptional(permission);

  SetupRowContent content;
  switch (status) {
    case Status::checking:
      content.well = design::StatusWellState::waiting();
      break;
    case Status::allowed:
      content.well = design::StatusWellState::done();
      break;
    case Status::needsRestart:
      content.well = design::StatusWellState::attention(design::HUDIcon::restart);
      break;
    case Status::notAllowed:
    case Status::turnedOff:
      content.well = design::StatusWellState::icon(permissionIcon(permission));
      break;
  }
  content.title = systemName(permission);
  content.badge = optional ? "Optional" : "Required";
  content.badgeOutlined = optional;
  content.info = SetupCopy::permissionInfo(permission);
  content.subtitle = SetupCopy::permissionSubtitle(permission, status);
  content.subtitleTone = status == Status::needsRestart ? SubtitleTone::warn : SubtitleTone::caption;
  content.spokenLabel = SetupCopy::permissionSpokenLabel(permission, status);

  auto button = [](std::string title, bool prominent, Row::Button::Calls calls) {
    return Row::Button{std::move(title), setupStepButtonStyle(prominent), prominent, calls};
  };
  std::variant<Row::StatusText, Row::Button> accessory;
  switch (status) {
    case Status::checking:
      accessory = Row::StatusText{"Checking…", Row::StatusText::Tone::muted, 12,
                                  design::Theme::FontWeight::regular};
      break;
    case Status::allowed:
      accessory = Row::StatusText{"Allowed", Row::StatusText::Tone::ok, 13,
                                  design::Theme::FontWeight::medium};
      break;
    case Status::notAllowed:
    case Status::turnedOff:
      // Nothing here grants access: a device that doesn't open is looked for
      // again, as the launcher does. An optional device is never the page's
      // default.
      accessory = button(SetupCopy::kCheckAgain, isNextStep && !optional, Row::Button::Calls::act);
      break;
    case Status::needsRestart:
      accessory = button("Restart Quendix", isNextStep, Row::Button::Calls::restart);
      break;
  }
  return {std::move(content), std::move(accessory), suggestsRestart && status != Status::allowed};
}

}  // namespace quendix::setup
