#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "design/ToastCenter.h"
#include "design/panels/PanelWindow.h"
#include "design/panels/Screens.h"
#include "foundation/Geometry.h"
#include "foundation/Subscription.h"
#include "shell/AppUpdater.h"

namespace quendix {

// Where the status item shows, for what opens under it. The tray provides
// it; main thread only.
class StatusItemAnchor {
 public:
  virtual ~StatusItemAnchor() = default;
  // The item's frame on screen, bottom-left origin; none while the item,
  // or a window holding it, is missing.
  virtual std::optional<BottomLeftOriginRect> anchorFrame() const = 0;
};

// The origin of a panel of `panelSize` just under the status item: centred
// on the item and kept inside the visible frame of the first screen that
// meets it (the main screen when none does), or, with no item, 4 px inside
// the right edge of the main screen's visible frame; its top at the visible
// frame's top, or 4 px under an item that is a window inside that frame
// (no tray hosts it). Toasts that would cover one of `keepClear` (the
// launcher under the item, the upload cards) go beside it, to its left
// where there is room, else to its right, else below it; only the top
// `coveredHeight` of the panel counts (its toasts; all of it when absent).
// Whole points, halves away from zero. None without screens.
std::optional<Point> menuBarToastOrigin(const design::Screens& screens,
                                        const std::optional<BottomLeftOriginRect>& anchor,
                                        Size panelSize,
                                        const std::vector<BottomLeftOriginRect>& keepClear = {},
                                        std::optional<double> coveredHeight = std::nullopt);

// The shell's notices in the toast panel under the status item: one centre
// of at most three toasts, a panel made on the first toast, placed again and
// ordered in (never made key) with every toast, and ordered out once its
// list has stayed empty for 0.15 s. Main thread only; the empty check runs
// on the main queue through the clock in force.
class MenuBarToastHost {
 public:
  static constexpr Size kPanelSize{392, 320};
  static constexpr std::size_t kMaxVisible = 3;
  // Lets the last toast fade before its panel goes.
  static constexpr std::chrono::milliseconds kEmptyGrace{150};

  // Builds the panel's window around a view of `center`; called once.
  using PanelFactory = std::function<std::shared_ptr<design::PanelWindow>(design::ToastCenter&)>;

  MenuBarToastHost(const design::Screens& screens, design::Announcer& announcer,
                   PanelFactory makePanel);
  ~MenuBarToastHost();
  MenuBarToastHost(const MenuBarToastHost&) = delete;
  MenuBarToastHost& operator=(const MenuBarToastHost&) = delete;

  // The status item, once the tray has it; null for none.
  void setAnchor(const StatusItemAnchor* anchor) { anchor_ = anchor; }
  // The surfaces that toasts leave uncovered (the launcher, the upload
  // cards, the Notes panel).
  void setKeepClear(std::function<std::vector<BottomLeftOriginRect>()> keepClear) {
    keepClear_ = std::move(keepClear);
  }

  void present(std::string title, std::optional<std::string> message, design::ToastKind style,
               std::optional<std::string> actionTitle = {}, std::function<void()> action = {});
  void placeUnderStatusItem();

  design::ToastCenter& center() { return center_; }
  // Null until the first toast.
  design::PanelWindow* panel() const { return panel_.get(); }

 private:
  void listChanged();

  const design::Screens& screens_;
  const StatusItemAnchor* anchor_ = nullptr;
  std::function<std::vector<BottomLeftOriginRect>()> keepClear_;
  PanelFactory makePanel_;
  design::ToastCenter center_;
  std::shared_ptr<design::PanelWindow> panel_;
  // Counts the times the list became empty; a late check of an older
  // emptiness does nothing.
  std::uint64_t emptyGeneration_ = 0;
  bool wasEmpty_ = true;
  Subscription subscription_;
  std::shared_ptr<MenuBarToastHost*> self_;
};

// Routes the shell's notices: into the toast centre of the key window when
// that is a visible window registered with one (settings, sign-in, setup),
// otherwise into the menu-bar host. Main thread only.
class ShellToasts {
 public:
  using WindowKey = const void*;
  // The program's key window; null for none.
  ShellToasts(MenuBarToastHost& host, std::function<WindowKey()> keyWindow);

  // A window that hosts toasts; `isVisible` tells whether it shows. The
  // owner unregisters it before either goes.
  void registerWindow(WindowKey window, std::function<bool()> isVisible,
                      design::ToastCenter& center);
  void unregisterWindow(WindowKey window);

  void show(std::string title, std::optional<std::string> message, design::ToastKind style,
            std::optional<std::string> actionTitle = {}, std::function<void()> action = {});
  // The updater's notices.
  void showUpdateToast(UpdateToast toast);

  MenuBarToastHost& host() { return host_; }

 private:
  struct Entry {
    std::function<bool()> isVisible;
    design::ToastCenter* center;
  };
  MenuBarToastHost& host_;
  std::function<WindowKey()> keyWindow_;
  std::map<WindowKey, Entry> windows_;
};

}  // namespace quendix
