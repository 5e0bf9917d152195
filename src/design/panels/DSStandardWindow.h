#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "design/panels/HUDWindowTheme.h"
#include "design/panels/Screens.h"
#include "design/panels/StandardWindowHost.h"
#include "foundation/Geometry.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::design {

// An ordinary titled window of the program (update status, sign-in, setup,
// tour, settings): the logic over its host window. It opens on the screen
// under the pointer a little above the middle, reuses a remembered frame
// only while enough of it is on a screen, remembers its frame under its
// autosave name, and closes with Ctrl+W and minimises with Ctrl+M.
//
// Made once by its owner and kept for reuse. Main thread only.
class DSStandardWindow : public std::enable_shared_from_this<DSStandardWindow> {
 public:
  // The title bar of a window with HUD chrome; its content runs under it.
  static constexpr double titlebarHeight = 52;
  // Kept free on each side of a screen's visible frame when sizing.
  static constexpr double screenMargin = 24;

  enum class Kind { updateStatus, signIn, setup, tour, settings };

  struct Options {
    std::string title;
    Size size;  // content size
    std::optional<std::string> autosaveName;
    // None: width min(320, size's width), height 200.
    std::optional<Size> minSize;
    bool resizable = false;
    bool hudChrome = false;
  };
  static Options options(Kind kind);

  // What reaches the desktop. `appearance` and `contrast` serve HUD chrome
  // and may be left empty without it; a window with HUD chrome made without
  // them throws std::invalid_argument.
  struct Environment {
    const Screens& screens;
    UserDefaults& defaults;
    std::shared_ptr<AppearanceSource> appearance;
    HUDContrast* contrast = nullptr;
  };

  // Sets the window up on `host` (which already holds the content): the
  // minimum size, the theme of HUD chrome, then the frame: a remembered one
  // when it is on a screen, else `size` placed by `sizeAndCenter`. Not shown.
  static std::shared_ptr<DSStandardWindow> make(const Options& options,
                                                std::shared_ptr<StandardWindowHost> host,
                                                const Environment& environment);

  // Shows or re-shows: a hidden window is sized and placed afresh on the
  // screen under the pointer (its minimum size cut to what fits there); a
  // visible or minimised one keeps its frame. `focusContent` keeps text
  // fields from starting focused.
  void show(bool focusContent, Size size, Size minSize);

  // The keys the window answers: exactly Ctrl (no other modifier, no Caps
  // Lock) with "w" or "m", case ignored.
  enum Modifier : unsigned {
    control = 1u << 0,
    shift = 1u << 1,
    alt = 1u << 2,
    super = 1u << 3,
    capsLock = 1u << 4,
  };
  enum class KeyAction { none, close, miniaturize };
  static KeyAction keyAction(unsigned modifiers, char32_t key);
  // Runs the key's action; false leaves the key to the window's own
  // handling.
  bool performKeyEquivalent(unsigned modifiers, char32_t key);

  StandardWindowHost& host() { return *host_; }
  HUDWindowTheme* hudTheme() { return hudTheme_.get(); }
  const Options& windowOptions() const { return options_; }

  // The screen a new window opens on: the first whose frame holds the
  // pointer, else the active window's, else the primary, else none.
  static std::optional<ScreenInfo> screenForNewWindow(const Screens& screens);
  // The frame for a window of `frameSize` on that screen, at most the
  // visible frame less the margins, a little above the middle; none when
  // there is no screen.
  static std::optional<BottomLeftOriginRect> sizeAndCenter(const Screens& screens, Size frameSize);
  // Whether a remembered frame overlaps some screen's visible frame by at
  // least 100 × 60.
  static bool isFrameOnScreen(const Screens& screens, const BottomLeftOriginRect& frame);
  // A moved or resized window's frame is written this long after the first
  // change, once for a whole drag: each write of the defaults reaches the
  // disk, and a drag moves the window many times a second.
  static constexpr std::chrono::milliseconds frameSaveDelay{500};
  // Where the frame of `autosaveName` is remembered.
  static std::string frameDefaultsKey(const std::string& autosaveName);

  DSStandardWindow(const Options& options, std::shared_ptr<StandardWindowHost> host,
                   const Environment& environment);
  // Writes a frame change still waiting for its delay.
  ~DSStandardWindow();

 private:
  void placeForSize(Size contentSize);
  void frameDidChange();
  void saveFrame();

  Options options_;
  std::shared_ptr<StandardWindowHost> host_;
  const Screens& screens_;
  UserDefaults& defaults_;
  std::unique_ptr<HUDWindowTheme> hudTheme_;
  bool savePending_ = false;
};

}  // namespace quendix::design
