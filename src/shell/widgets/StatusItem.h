#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "foundation/Geometry.h"
#include "foundation/Subscription.h"
#include "platform/appearance/AppearanceSource.h"
#include "shell/MenuBarToasts.h"
#include "shell/StatusItemPresentation.h"

class QSystemTrayIcon;
class QTimer;
class QVariantAnimation;
class QWidget;

namespace quendix {

namespace design {
class ReduceMotion;
}

class StatusBarMenuController;
class StatusMenu;

// The status item on this desktop: a tray icon where a tray host runs,
// otherwise a small window of its own at the top right of the primary
// screen (frameless, on top, never taking the focus, titled
// "quendix-status-item"), with the same look and the same clicks. A left
// click is the item's click; a right click, or a left click with Control,
// asks for the menu. The tray shows no title, so the icon carries the digit,
// ring or dot and the title goes into the tooltip; the window shows both.
// The tray host is followed for the whole run: a tray that starts after the
// program (the start-at-login race) takes the item from the window, and one
// that goes away hands it back.
//
// Main thread only. The controller must outlive the item.
class StatusItem final : public QObject, public StatusItemAnchor {
 public:
  enum class Host {
    automatic,       // the tray while a tray host runs, else the window
    fallbackWindow,  // always the window
  };
  static constexpr const char* kWindowTitle = "quendix-status-item";
  // How often an automatic item asks whether a tray host runs.
  static constexpr int kTrayHostCheckMs = 1000;

  StatusItem(StatusBarMenuController& controller, Host host = Host::automatic,
             QObject* parent = nullptr);
  ~StatusItem() override;

  // Shows the item and starts following the controller; once.
  void install();
  // At termination: the item goes away and anchors nothing any more.
  void remove();
  bool isInstalled() const { return installed_; }

  // Where panels are placed under the item, in global coordinates (y down):
  // the window's frame, else the tray icon's geometry when it has one.
  std::optional<Rect> anchor() const;
  // The same, bottom-left origin against the first screen, for the toasts.
  std::optional<BottomLeftOriginRect> anchorFrame() const override;
  // Opens the status menu under the item (at the pointer without an anchor).
  void showMenu();
  // A click as the host reports it.
  void click(bool secondary);

  StatusMenu* menu() const;
  QWidget* fallbackWindow() const;
  QSystemTrayIcon* trayIcon() const;
  // Whether `window` is where the item shows: its own window, or the icon's
  // window that the tray host embedded.
  bool shows(const QWidget* window) const;
  // The colour scheme of the panel the item sits on (its text colour).
  void setColorScheme(ColorScheme scheme);
  // The live dot pulses unless Reduce Motion is on; without this it pulses
  // always. `reduceMotion` must outlive the item. The dot is drawn again at
  // each twentieth of the opacity's range, not at every frame: in the
  // window, and as a new icon for the tray host (which draws the icon it is
  // given).
  void setReduceMotion(design::ReduceMotion& reduceMotion);
  bool isPulsing() const;
  // Drawn as pressed while the panel it opened is up, as a menu-bar button is.
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return highlighted_; }

 private:
  class Window;
  void apply();
  void setPulsing(bool on);
  void pulsed();
  double pulseOpacity() const;
  void setTrayIcon(const StatusItemPresentation& p);
  void makeHost(bool tray);
  void followTrayHost();

  StatusBarMenuController& controller_;
  Host host_;
  bool installed_ = false;
  ColorScheme scheme_ = ColorScheme::dark;
  design::ReduceMotion* reduceMotion_ = nullptr;
  Subscription reduceMotionSubscription_;
  std::unique_ptr<StatusMenu> menu_;
  QPointer<QSystemTrayIcon> tray_;
  QPointer<Window> window_;
  QPointer<QVariantAnimation> pulse_;
  QPointer<QTimer> trayHostCheck_;
  int pulseStep_ = -1;
  bool highlighted_ = false;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quendix
