#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "foundation/Published.h"
#include "shell/ShortcutBinding.h"

namespace quendix::hud {

// One item of a pop-up menu of the HUD. A header is an entry with
// `isHeader` true and `isEnabled` false; a separator has `isSeparator` true
// and ignores everything else.
struct RUIMenuEntry {
  std::string title{};
  bool isChecked = false;
  bool isEnabled = true;
  std::optional<std::string> toolTip{};
  bool isSeparator = false;
  std::optional<std::string> detail{};
  bool isDestructive = false;
  bool isHeader = false;
  std::function<void()> action = [] {};
};

// The menu the widgets build: what each item looks like, and where the
// right-aligned details sit.
struct RUIMenu {
  enum class Style { plain, header, detailed };
  struct Item {
    bool isSeparator = false;
    std::string title;
    std::optional<std::string> detail;  // only on detailed items
    Style style = Style::plain;
    bool isChecked = false;
    bool isEnabled = true;
    bool isDestructive = false;
    std::optional<std::string> toolTip;
    std::function<void()> action;
  };
  double minimumWidth = 0;
  // The right-aligned tab stop of the details, in points from the left.
  double detailTabStop = 0;
  std::vector<Item> items;
};

RUIMenu makeMenu(const std::vector<RUIMenuEntry>& entries, double minimumWidth);

// The observable microphone level, 0…1. Small changes are skipped so a
// jittering meter does not redraw, but silence is always reached.
class LevelMeterModel {
 public:
  static constexpr float threshold = 0.04F;
  Published<float> level{0.0F};
  void setLevel(float value);
};

// Every spoken announcement of the HUD.
void announceForScreenReader(design::Announcer& announcer, const std::string& text,
                             bool highPriority);

// The key combination bound to `action` as "Alt+Shift+P"; "Not set" when the
// binding is off or has no key; nothing when there is no binding.
std::optional<std::string> shortcutDisplayText(const std::vector<ShortcutBinding>& bindings,
                                               ShortcutAction action);
// "Pause (Alt+Shift+P)", or the plain name without a binding.
std::string shortcutTooltip(const std::string& name, const std::vector<ShortcutBinding>& bindings,
                            ShortcutAction action);

}  // namespace quendix::hud
