#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "design/panels/HUDPanelSupport.h"
#include "design/panels/PanelWindow.h"
#include "foundation/Geometry.h"

namespace quendix::design {

// A floating HUD panel: never activates the program, never the main window,
// floats above ordinary windows on every desktop, is transparent around its
// rounded surface, and may follow its content's size. The window itself is a
// PanelWindow built by the backend; this is the logic over it.
//
// Made once by its owner and kept for reuse; shown and hidden through
// HUDPanelSupport. Main thread only.
class DSHUDPanel : public std::enable_shared_from_this<DSHUDPanel> {
 public:
  // Window levels; higher levels stack above lower ones. The veil around a
  // recorded window and the dimming around a recorded area lie under every
  // panel of ours.
  static constexpr int veilLevel = 2;
  static constexpr int floatingLevel = 3;
  static constexpr int statusBarLevel = 25;
  static constexpr int aboveStatusBarLevel = 27;

  // The panels the HUD shows, each made with its catalogue options.
  enum class Kind {
    launcher,
    recordingBar,
    recordingBarConfirm,
    speakerNotes,
    countdown,
    areaToolbar,
    areaHint,
    windowLabel,
    uploadCard,
    uploadNotice,
  };

  struct Options {
    Size size;  // content size; ignored when self-sizing
    bool selfSizing = false;
    int level = floatingLevel;
    bool allowsKey = false;
    bool excludedFromCapture = true;
    double cornerRadius = 12;
    bool movable = false;
    // Stays above every application window, a focused fullscreen one too.
    bool aboveApplications = false;

    bool operator==(const Options&) const = default;
  };
  static Options options(Kind kind);

  // What the backend builds the window from.
  struct WindowSettings {
    BottomLeftOriginRect initialFrame;
    int level = floatingLevel;
    bool allowsKey = false;
    bool excludedFromCapture = true;
    double cornerRadius = 12;
    bool movable = false;
    // The surface fills the window; a self-sizing panel's surface takes the
    // content's own size instead.
    bool surfaceFills = true;
    bool aboveApplications = false;

    bool operator==(const WindowSettings&) const = default;
  };
  static WindowSettings windowSettings(const Options& options);
  // The options of a panel of fixed size that gives back `settings`, for a
  // window factory that builds a panel of its own from them.
  static Options optionsFor(const WindowSettings& settings);

  // Builds the window, content included (the factory builds the content
  // once), then gives it the content's fitting size when self-sizing, else
  // `options.size`. Not shown; its origin stays where the factory put it
  // until the owner places it.
  using WindowFactory = std::function<std::shared_ptr<PanelWindow>(const WindowSettings&)>;
  static std::shared_ptr<DSHUDPanel> make(const Options& options, const WindowFactory& factory);

  PanelWindow& window() { return *window_; }
  const PanelWindow& window() const { return *window_; }
  const std::shared_ptr<PanelWindow>& sharedWindow() const { return window_; }

  // Whether the panel takes the keyboard; owners switch it at any time.
  bool allowsKey() const { return allowsKey_; }
  void setAllowsKey(bool allows);
  bool isSelfSizing() const { return isSelfSizing_; }

  // Called when the content's fitting size changed; when set it replaces
  // the automatic refit. The panel holds it strongly: capture the owner and
  // the panel weakly.
  std::function<void()> onContentSizeChange;
  // The edge that stays put when a self-sizing panel is refitted.
  HUDPanelSupport::Anchor refitAnchor = HUDPanelSupport::Anchor::top;

  // The content finished a layout pass. A fitting size other than the last
  // reported one (exact comparison) is reported once, on the main queue's
  // next turn: to `onContentSizeChange`, else by a refit when self-sizing.
  void contentLayoutDidFinish();
  std::optional<Size> reportedSize() const { return reportedSize_; }

  DSHUDPanel(std::shared_ptr<PanelWindow> window, const Options& options);

 private:
  void reportContentSize();

  std::shared_ptr<PanelWindow> window_;
  bool allowsKey_;
  bool isSelfSizing_;
  std::optional<Size> reportedSize_;
};

}  // namespace quendix::design
