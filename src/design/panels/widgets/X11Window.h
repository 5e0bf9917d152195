#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QPoint;
class QRect;
class QWidget;

namespace quendix::design::x11 {

// What the floating panels need of X11 that Qt does not offer. Every call is
// a no-op off X11 (offscreen tests, other platforms). Main thread only.

// Whether the program's windows are on an X11 display.
bool available();

// On every desktop: _NET_WM_DESKTOP 0xFFFFFFFF and _NET_WM_STATE_STICKY,
// as properties (read by the window manager at map) and as requests to the
// window manager when the window is already mapped.
void makeSticky(QWidget& window);

// Whether a window manager runs (_NET_SUPPORTING_WM_CHECK on the root).
bool hasWindowManager();

// Modifier bits held now, as X reports them (ShiftMask 1, LockMask 2,
// ControlMask 4, Mod1 8, Mod4 64); 0 off X11.
std::uint32_t modifierState();

// Sends what is queued on the program's connection to the server.
void flush();

// Whether a compositing manager runs: the owner of _NET_WM_CM_S<screen>
// of the program's screen. Followed through XFixes once asked.
bool hasCompositor();

// Calls `changed` with the new answer each time a compositing manager
// starts or stops, until `context` is destroyed.
void followCompositor(QObject& context, std::function<void(bool running)> changed);

// Calls `changed` (on a later turn, once for a burst) each time the window
// manager activates a window or changes its stacking (_NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST_STACKING on the root), until `context` is destroyed.
void followStacking(QObject& context, std::function<void()> changed);

// Follows which window has the keyboard (_NET_ACTIVE_WINDOW, or the input
// focus without a window manager) and keeps the last one that belongs to
// another program: the window our surfaces took the keyboard from. Once,
// before the first surface of ours takes it.
void followForeignFocus();

// Gives the keyboard to `window` of another program (its client window).
void giveFocus(std::uint32_t window);

// Gives the keyboard back to the last window of another program that had it,
// while a window of ours has it, or none does. With `fromShownWindows` false
// a shown window of ours keeps it (one of ours hid, another may take it).
void returnFocus(bool fromShownWindows);

// Gives `window` back the default input shape, which follows its size and
// bounding shape. Qt ends input transparency with a rectangle of the size the
// window had then, so a window that grows afterwards would let the presses
// on its new part fall through to the window below.
void resetInputShape(QWidget& window);

// Puts the window of `window` (a window the window manager does not manage)
// just under the window manager's frame of `sibling`, or on top of all when
// `sibling` is null: the manager keeps its own frames under windows it does
// not manage, so raising alone would put such a window over every panel.
void stackUnder(QWidget& window, QWidget* sibling);

// A window that takes the pointer and shows nothing (InputOnly): put under a
// window whose shape has gaps, it keeps the presses that fall through them
// for the program, as a window cannot take input outside its own shape.
// Reports the left button's presses, drags and releases in the coordinates
// of its own top-left, and shows a cross-hair pointer.
class InputCatcher {
 public:
  struct Events {
    std::function<void(const QPoint&)> pressed;
    std::function<void(const QPoint&)> dragged;
    std::function<void(const QPoint&)> released;
  };
  explicit InputCatcher(Events events);
  ~InputCatcher();
  InputCatcher(const InputCatcher&) = delete;
  InputCatcher& operator=(const InputCatcher&) = delete;

  // Covers `geometry` (screen coordinates) just under the top-level of
  // `above`, and shows.
  void show(const QRect& geometry, QWidget& above);
  void hide();
  bool isShown() const;

 private:
  class Window;
  std::unique_ptr<Window> window_;
};

}  // namespace quendix::design::x11
