#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "design/Announcer.h"
#include "design/panels/DSHUDPanel.h"
#include "foundation/Geometry.h"
#include "foundation/Required.h"
#include "recording_hud/AreaSelection.h"
#include "recording_hud/RecordingBarController.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::hud {

// The keys the selector acts on; the overlay maps Ctrl+A to `selectAll`.
enum class AreaKey { returnKey, enter, escape, left, right, down, up, selectAll };

// One display's overlay: a frameless, transparent, full-display window that
// takes the keyboard and paints a SelectionCanvasState. Main thread.
class AreaOverlay {
 public:
  // What the overlay reports, in global bottom-left-origin points.
  struct Events {
    std::function<void(Point)> mouseDown;
    std::function<void(Point)> mouseDragged;
    std::function<void()> mouseUp;
    // True when the key was taken.
    std::function<bool(AreaKey, bool shift)> keyDown;
  };
  virtual ~AreaOverlay() = default;
  virtual void setState(const SelectionCanvasState& state) = 0;
  // Fades in; `makeKey` also gives it the keyboard.
  virtual void show(bool makeKey) = 0;
  virtual void close() = 0;
};

// The area selector: overlays on every display, the selection drawn, moved
// and resized on the display where the gesture began, the toolbar and hint
// beside it, and the start of an area recording of exactly that rectangle.
// All rectangles are in global bottom-left-origin points.
//
// Main thread only.
class AreaSelectorController : public std::enable_shared_from_this<AreaSelectorController> {
 public:
  using OverlayFactory =
      std::function<std::unique_ptr<AreaOverlay>(const BarScreen&, AreaOverlay::Events)>;
  // The toolbar's window, its content drawn from the controller's model.
  using ToolbarFactory = std::function<std::shared_ptr<design::PanelWindow>(
      const design::DSHUDPanel::WindowSettings&, AreaToolbarModel&)>;

  struct Environment {
    UserDefaults& defaults;
    design::Announcer& announcer;
    const BarScreens& screens;
    Required<OverlayFactory> overlays;
    Required<ToolbarFactory> toolbarWindows;
    Required<design::DSHUDPanel::WindowFactory> hintWindows;
    // The remembered area and its display's UUID, when both are valid.
    Required<std::function<std::optional<std::pair<BottomLeftOriginRect, std::string>>()>>
        rememberedArea;
    Required<std::function<void(const BottomLeftOriginRect&, const std::string&)>> rememberArea;
    // Opens the launcher without keeping the chosen window.
    Required<std::function<void()>> showLauncher;
    Required<std::function<void()>> hideLauncherKeepingCamera;
    // May be null where the start itself dismisses them.
    std::function<void()> dismissFinishedUploadCards;
    // Remembers the target for Try again and starts the area recording
    // (countdown included) on a later turn of the main queue.
    Required<std::function<void(const BottomLeftOriginRect&, std::uint32_t displayId)>> startArea;
  };

  static constexpr Size minimumSize{160, 90};
  static constexpr double handleReach = 8;
  static constexpr const char* captureModeKey = "launcherCaptureMode";
  static constexpr const char* overlayLabel = "Area selection. Drag to select an area to record.";

  static std::shared_ptr<AreaSelectorController> make(Environment environment);

  void begin();
  // Closes without starting and without the launcher.
  void cancel();
  void start();
  void applyPreset(AreaPreset preset);

  // The overlays' events; public for the backend and for tests.
  void mouseDown(Point p, const BarScreen& screen);
  void mouseDragged(Point p);
  void mouseUp();
  bool keyDown(AreaKey key, bool shift);

  bool isActive() const { return isActive_; }
  std::optional<BottomLeftOriginRect> selection() const { return selection_; }
  std::optional<BarScreen> selectionScreen() const { return selectionScreen_; }
  AreaToolbarModel& toolbar() { return toolbar_; }
  const std::shared_ptr<design::DSHUDPanel>& toolbarPanel() const { return toolbarPanel_; }
  const std::shared_ptr<design::DSHUDPanel>& hintPanel() const { return hintPanel_; }

  explicit AreaSelectorController(Environment environment);
  AreaSelectorController(const AreaSelectorController&) = delete;
  AreaSelectorController& operator=(const AreaSelectorController&) = delete;

 private:
  struct Drawing {
    Point origin;
  };
  struct Moving {
    double dx = 0;
    double dy = 0;
  };
  struct Resizing {
    AreaHandle handle;
    BottomLeftOriginRect anchor;
  };
  struct Overlay {
    BarScreen screen;
    std::unique_ptr<AreaOverlay> view;
  };

  void wire();
  void nudge(double dx, double dy);
  void setSelection(const BottomLeftOriginRect& rect, const BarScreen& screen);
  void updateCanvases();
  void layoutToolbar();
  void hidePanels();
  std::optional<BarScreen> screenUnderMouse() const;
  void cancelToLauncher();

  Environment env_;
  std::vector<Overlay> overlays_;
  std::shared_ptr<design::DSHUDPanel> toolbarPanel_;
  std::shared_ptr<design::DSHUDPanel> hintPanel_;
  AreaToolbarModel toolbar_;
  bool isActive_ = false;
  std::optional<BottomLeftOriginRect> selection_;
  std::optional<BarScreen> selectionScreen_;
  std::optional<std::variant<Drawing, Moving, Resizing>> drag_;
};

}  // namespace quendix::hud
