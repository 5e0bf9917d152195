#pragma once

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <optional>

#include "foundation/Subscription.h"
#include "platform/appearance/AppearanceSource.h"
#include "shell/StatusMenuModel.h"

namespace quendix {

class StatusBarMenuController;

// The status menu: emptied and built again from the controller's
// description for the phase each time it is about to show. The first
// header is a label in a widget action that follows the controller's
// ticking header; a key is shown as the item's detail ("title\tAlt+Shift+P")
// since the hot keys themselves are global. Main thread only.
class StatusMenu final : public QMenu {
 public:
  explicit StatusMenu(StatusBarMenuController& controller, QWidget* parent = nullptr);

  // The header label of the menu now shown, if it has one.
  QLabel* headerLabel() const { return header_; }

  // A new menu for the launcher's overflow button, built now; the caller
  // owns it. No header ticks in it.
  static QMenu* makeLauncherMenu(StatusBarMenuController& controller, QWidget* parent = nullptr);

  // The text a key equivalent shows with ("Alt+Shift+P", "Ctrl+Q").
  static QString keyText(const MenuKeyEquivalent& key);
  // Fills `menu` from `items`, with actions that run through `controller`.
  static void fill(QMenu& menu, const std::vector<StatusMenuItem>& items,
                   StatusBarMenuController& controller, QLabel** header = nullptr,
                   std::optional<std::size_t> headerIndex = std::nullopt);

 private:
  void rebuild();

  StatusBarMenuController& controller_;
  QPointer<QLabel> header_;
  Subscription headerSubscription_;
};

// The header's rich text: the lead "●" or "❚❚" in its colour.
QString statusMenuHeaderHtml(const std::string& text, ColorScheme scheme);

}  // namespace quendix
