#include "recording_hud/RecordingUIComponents.h"

#include <algorithm>
#include <cmath>

#include "shell/ShortcutBindings.h"

namespace quendix::hud {

RUIMenu makeMenu(const std::vector<RUIMenuEntry>& entries, double minimumWidth) {
  RUIMenu menu;
  menu.minimumWidth = minimumWidth;
  menu.detailTabStop = std::max(220.0, minimumWidth) - 44;
  for (const auto& entry : entries) {
    if (entry.isSeparator) {
      RUIMenu::Item separator;
      separator.isSeparator = true;
      menu.items.push_back(std::move(separator));
      continue;
    }
    RUIMenu::Style style = RUIMenu::Style::plain;
    if (entry.isHeader) {
      style = RUIMenu::Style::header;
    } else if (entry.detail || entry.isDestructive) {
      style = RUIMenu::Style::detailed;
    }
    const bool detailed = style == RUIMenu::Style::detailed;
    menu.items.push_back(RUIMenu::Item{.isSeparator = false,
                                       .title = entry.title,
                                       .detail = detailed ? entry.detail : std::nullopt,
                                       .style = style,
                                       .isChecked = entry.isChecked,
                                       .isEnabled = entry.isEnabled,
                                       .isDestructive = detailed && entry.isDestructive,
                                       .toolTip = entry.toolTip,
                                       .action = entry.action});
  }
  return menu;
}

void LevelMeterModel::setLevel(float value) {
  const float clamped = std::clamp(value, 0.0F, 1.0F);
  const float current = level.value();
  if (std::fabs(clamped - current) >= threshold || (clamped == 0.0F && current != 0.0F)) {
    level.set(clamped);
  }
}

void announceForScreenReader(design::Announcer& announcer, const std::string& text,
                             bool highPriority) {
  announcer.announce(text, highPriority ? design::Announcer::Priority::high
                                        : design::Announcer::Priority::medium);
}

std::optional<std::string> shortcutDisplayText(const std::vector<ShortcutBinding>& bindings,
                                               ShortcutAction action) {
  auto found = std::find_if(bindings.begin(), bindings.end(),
                            [action](const ShortcutBinding& b) { return b.action == action; });
  if (found == bindings.end()) return std::nullopt;
  return shortcutDisplayString(found->keyCode, found->modifiers, found->isEnabled);
}

std::string shortcutTooltip(const std::string& name, const std::vector<ShortcutBinding>& bindings,
                            ShortcutAction action) {
  auto shortcut = shortcutDisplayText(bindings, action);
  if (!shortcut) return name;
  return name + " (" + *shortcut + ")";
}

}  // namespace quendix::hud
