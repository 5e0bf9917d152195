#pragma once

#include <cstdint>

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

}  // namespace quendix::design::x11
