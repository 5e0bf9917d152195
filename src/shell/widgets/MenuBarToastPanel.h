#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "design/Announcer.h"
#include "design/ToastCenter.h"
#include "design/panels/PanelWindow.h"
#include "design/panels/Screens.h"
#include "platform/appearance/AppearanceSource.h"
#include "shell/AppUpdater.h"
#include "shell/MenuBarToasts.h"

namespace quendix {

namespace design {
class CaptureExclusion;
class ToastStack;
}

// The toast panel under the status item on Qt: a frameless, transparent
// tool window that stays on top and on every desktop, never takes the
// focus (not even when clicked), is left out of our own captures, and shows
// the host centre's toasts from its top edge. Only the cards take the
// pointer; the rest of the panel lets clicks through. Owns its widget. Main thread
// only.
class MenuBarToastPanel final : public design::PanelWindow {
 public:
  // `captureExclusion` holds the panel's window while it exists.
  MenuBarToastPanel(design::ToastCenter& center, design::CaptureExclusion& captureExclusion);
  ~MenuBarToastPanel() override;
  MenuBarToastPanel(const MenuBarToastPanel&) = delete;
  MenuBarToastPanel& operator=(const MenuBarToastPanel&) = delete;

  BottomLeftOriginRect frame() const override;
  void setFrame(const BottomLeftOriginRect& frame) override;
  double alpha() const override { return 1; }
  void setAlpha(double) override {}
  void animate(const Animation& animation) override;
  // Never takes the keyboard, whatever `makeKey` asks.
  void orderFront(bool makeKey) override;
  void orderOut() override;
  bool isVisible() const override;
  // The panel's width and the height its toasts cover from its top (with
  // their shadows); none without toasts.
  std::optional<Size> fittingSize() const override;
  void invalidateShadow() override {}
  void setContentLayoutHandler(std::function<void()>) override {}
  void setAllowsKey(bool) override {}

  QWidget* widget() const { return widget_; }
  design::ToastStack* stack() const { return stack_; }

  static constexpr const char* kWindowTitle = "Quendix notices";

 private:
  design::CaptureExclusion& captureExclusion_;
  QPointer<QWidget> widget_;
  design::ToastStack* stack_ = nullptr;
};

// The program's shell toasts on Qt: the panel under the status item and the
// routing to the key window. Made once by the program, main thread only.
//
// The updater's port: `ports.showToast = [&](UpdateToast t) { toasts.showUpdateToast(t); }`.
class QtShellToasts {
 public:
  // `displayOptions` is read for Reduce Motion as each toast comes (null
  // throws std::invalid_argument); the panel is placed on `screens` and
  // left out of captures through `captureExclusion`.
  QtShellToasts(design::Announcer& announcer, std::shared_ptr<DisplayOptions> displayOptions,
                const design::Screens& screens, design::CaptureExclusion& captureExclusion);
  ~QtShellToasts();
  QtShellToasts(const QtShellToasts&) = delete;
  QtShellToasts& operator=(const QtShellToasts&) = delete;

  // Into the key window's toast centre when it is a visible registered
  // window, else under the status item.
  void show(std::string title, std::optional<std::string> message, design::ToastKind style,
            std::optional<std::string> actionTitle = {}, std::function<void()> action = {});
  // Always under the status item.
  void present(std::string title, std::optional<std::string> message, design::ToastKind style,
               std::optional<std::string> actionTitle = {}, std::function<void()> action = {});
  void showUpdateToast(UpdateToast toast);

  // A window that hosts toasts (settings, sign-in, setup), for as long as it
  // exists.
  void registerWindow(QWidget* window, design::ToastCenter& center);
  // The status item, once the tray has one; null for none.
  void setAnchor(const StatusItemAnchor* anchor);

  MenuBarToastHost& host() { return host_; }
  // Null until the first toast under the status item.
  MenuBarToastPanel* panel() const;

 private:
  void followReduceMotion();

  std::shared_ptr<DisplayOptions> displayOptions_;
  MenuBarToastHost host_;
  ShellToasts router_;
  // Ends the windows' watches with this object.
  std::unique_ptr<QObject> context_;
};

}  // namespace quendix
