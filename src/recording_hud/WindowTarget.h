#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "design/HUDPalette.h"
#include "foundation/DispatchTimer.h"
#include "foundation/Geometry.h"
#include "foundation/Published.h"
#include "foundation/UserDefaults.h"
#include "launcher/OnScreenWindows.h"
#include "recording_hud/RecordingUIComponents.h"

namespace quendix::hud {

// The highlight of the window chosen as the capture source: every screen
// dimmed but that window, the parts of windows in front of it dimmed too, an
// outline around it, and a label beside it with its name, size and size
// presets. Window records and occluders are in window-server coordinates
// (`Rect`, y down); screens, panels and scrim contents in screen
// coordinates (`BottomLeftOriginRect`, y up), flipped against the first
// screen's height.

// One screen: its frame and the part of it the desktop's panels leave free.
struct TargetScreen {
  BottomLeftOriginRect frame;
  BottomLeftOriginRect visibleFrame;

  bool operator==(const TargetScreen&) const = default;
};

// Whether a record of the window list counts as a window in front of the
// target: a normal-layer window of another process, not (nearly) invisible,
// larger than a pixel each way.
bool isOccluder(const launcher::WindowRecord& record, pid_t ownPID);

// The frames of the windows in front of window `id` in one listing (front to
// back, as listed); empty when the window is not listed.
std::vector<Rect> occluderRects(const launcher::WindowListSnapshot& snapshot, std::uint32_t id);

// Window `id`'s current record; nothing when it is not listed, not on
// screen, or lacks its bounds or a valid owner.
std::optional<launcher::OnScreenWindow> readOnScreenWindow(
    const launcher::WindowListSnapshot& snapshot, std::uint32_t id,
    launcher::WindowListSource& source);

// The same from a fresh listing (for the launcher's window start). Blocks on
// the display server for one listing.
std::optional<launcher::OnScreenWindow> readOnScreenWindow(launcher::WindowListSource& source,
                                                           std::uint32_t id);

// The largest size of `aspect` (width over height) within 90 % of the
// visible size, each side an even number of points.
Size fitSize(double aspect, Size visibleSize);

// The first screen whose frame meets the window's frame (window-server
// coordinates); nothing when none does.
std::optional<TargetScreen> windowScreen(const Rect& windowFrame,
                                         const std::vector<TargetScreen>& screens);

// Where the label goes: above the window, else below it, else inside its
// top-left corner, the first spot that needs no vertical shift to stay
// 4 points inside the visible frame and covers no occluder; when none does,
// the inside spot moved into the visible frame. `screen` is the window's
// screen (nothing: the window's frame bounds the label).
Point labelOrigin(const BottomLeftOriginRect& window, Size labelSize,
                  const std::vector<BottomLeftOriginRect>& occluders,
                  const std::optional<TargetScreen>& screen);

// What the label shows. Fields are assigned only when they change, so an
// unchanged window wakes no view. Main thread.
class WindowTargetLabelModel {
 public:
  Published<launcher::AppIcon> icon;
  Published<std::string> appName{std::string{}};
  Published<std::string> title{std::string{}};
  Published<std::string> sizeText{std::string{}};
  // The size menu at the moment it opens.
  std::function<std::vector<RUIMenuEntry>()> resizeEntries = [] {
    return std::vector<RUIMenuEntry>{};
  };

  // `iconOf` is asked only when there was no icon or the application name
  // changed.
  void update(const launcher::OnScreenWindow& window,
              const std::function<launcher::AppIcon(pid_t)>& iconOf);
};

// The label's spoken text: "Window to record: app, title, size".
std::string windowTargetLabelSpokenText(const std::string& appName, const std::string& title,
                                        const std::string& sizeText);

// One screen's veil as the controller drives it. Takes no input.
class HighlightScrim {
 public:
  virtual ~HighlightScrim() = default;
  // `target` and `occluders` are local to the scrim's screen (y up, origin
  // at the screen's bottom-left corner); nothing: a plain veil. Called only
  // when something changed.
  virtual void setContent(const design::HUDPalette& palette,
                          const std::optional<BottomLeftOriginRect>& target,
                          const std::vector<BottomLeftOriginRect>& occluders) = 0;
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;
};

// The label's panel: self-sizing, never key.
class TargetLabelPanel {
 public:
  virtual ~TargetLabelPanel() = default;
  // Fits the panel to its content and answers the new size.
  virtual Size fitToContent() = 0;
  virtual void setOrigin(Point origin) = 0;
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;
};

// How a resize ended.
enum class TargetResizeOutcome { windowNotFound, resized, failed };

// Follows the chosen window five times a second, keeps its highlight in
// place, raises it and resizes it to presets. Main thread only.
class WindowTargetController : public std::enable_shared_from_this<WindowTargetController> {
 public:
  struct Ports {
    std::shared_ptr<launcher::WindowListSource> windows;
    std::function<std::vector<TargetScreen>()> screens;
    std::function<std::optional<TargetScreen>()> screenUnderMouse;
    std::function<design::HUDPalette()> palette;
    std::function<std::unique_ptr<HighlightScrim>(const TargetScreen&)> makeScrim;
    std::function<std::unique_ptr<TargetLabelPanel>(WindowTargetLabelModel&)> makeLabel;
    // Brings the window forward (_NET_ACTIVE_WINDOW in the program); the
    // result is not looked at.
    std::function<void(const launcher::OnScreenWindow&)> raise;
    // Resizes the window to a size key off the main thread and reports back
    // on the main queue.
    std::function<void(const launcher::OnScreenWindow&, const std::string& sizeKey,
                       std::function<void(TargetResizeOutcome)> done)>
        resize;
    // Puts the launcher's panel back in front of the highlight; makes it key
    // when asked.
    std::function<void(bool makeKey)> orderLauncherFront;
    design::Announcer* announcer = nullptr;
    // Where the last preset size is kept (the program: the standard
    // defaults).
    UserDefaults* defaults = nullptr;

    // The ports left unset.
    std::vector<std::string> missing() const;
  };

  static std::shared_ptr<WindowTargetController> make(Ports ports);
  ~WindowTargetController();
  WindowTargetController(const WindowTargetController&) = delete;
  WindowTargetController& operator=(const WindowTargetController&) = delete;

  std::function<void()> onTargetGone = [] {};
  std::function<void(const launcher::OnScreenWindow&)> onTargetChanged = [](const auto&) {};

  void show(const launcher::OnScreenWindow& window, bool raise);
  void clear();
  void refresh(bool force);
  std::vector<RUIMenuEntry> resizeEntries();
  void resize(const launcher::OnScreenWindow& window, double width, double height);

  const std::optional<launcher::OnScreenWindow>& target() const { return target_; }
  const std::optional<Size>& originalSize() const { return originalSize_; }
  const std::vector<Rect>& occluders() const { return occluders_; }
  WindowTargetLabelModel& label() { return label_; }
  bool isFollowing() const { return timer_ != nullptr; }

 private:
  explicit WindowTargetController(Ports ports);
  struct Scrim {
    TargetScreen screen;
    std::unique_ptr<HighlightScrim> view;
    std::optional<design::HUDPalette> palette;
    std::optional<BottomLeftOriginRect> target;
    std::vector<BottomLeftOriginRect> occluders;
  };

  void layout(const launcher::OnScreenWindow& window, const launcher::WindowListSnapshot& snapshot);
  void position(const launcher::OnScreenWindow& window);
  void startFollowTimer();
  void updateLabel(const launcher::OnScreenWindow& window);

  Ports ports_;
  std::optional<launcher::OnScreenWindow> target_;
  std::vector<Scrim> scrims_;
  std::unique_ptr<TargetLabelPanel> labelPanel_;
  WindowTargetLabelModel label_;
  std::unique_ptr<DispatchTimer> timer_;
  // Bumped by every show and clear: a raise started before answers to an
  // older generation and refreshes nothing.
  std::uint64_t generation_ = 0;
  std::optional<Size> originalSize_;
  std::vector<Rect> occluders_;
};

}  // namespace quendix::hud
