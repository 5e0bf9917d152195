#pragma once

#include <optional>
#include <string>
#include <variant>

#include "design/HUDButtonStyle.h"
#include "design/HUDIcon.h"
#include "setup/SetupRows.h"
#include "shell/SetupPermission.h"

namespace quendix::setup {

// The row of one privacy permission, in the setup window and in the
// settings' Recording pane: a pure function of its fields.
struct SetupPermissionRowPresentation {
  // The accessory while there is nothing to press.
  struct StatusText {
    enum class Tone { muted, ok };
    std::string text;
    Tone tone;
    double fontSize;
    design::Theme::FontWeight weight;
    friend bool operator==(const StatusText&, const StatusText&) = default;
  };
  struct Button {
    enum class Calls { act, restart };
    std::string title;
    design::HUDButtonStyle style;
    // Answers Return as the window's default action.
    bool isDefault;
    Calls calls;
    friend bool operator==(const Button&, const Button&) = default;
  };

  SetupRowContent content;
  std::variant<StatusText, Button> accessory;
  // "Already allowed it?" and the "Restart Quendix" link under the row.
  bool showsRestartHint;
};

design::HUDIcon permissionIcon(SetupPermission permission);

SetupPermissionRowPresentation presentPermissionRow(SetupPermission permission,
                                                    SetupPermissionStatus status, bool isNextStep,
                                                    bool suggestsRestart);

}  // namespace quendix::setup
