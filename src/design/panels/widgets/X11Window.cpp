#include "design/panels/widgets/X11Window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "platform/x11/XcbProperties.h"

namespace quendix::design::x11 {
namespace {

xcb_connection_t* connection() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

}  // namespace

bool available() {
  return connection() != nullptr;
}

void makeSticky(QWidget& window) {
  xcb_connection_t* c = connection();
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t desktop = quendix::x11::internAtom(c, "_NET_WM_DESKTOP");
  const xcb_atom_t state = quendix::x11::internAtom(c, "_NET_WM_STATE");
  const xcb_atom_t sticky = quendix::x11::internAtom(c, "_NET_WM_STATE_STICKY");
  constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
  if (!window.isVisible()) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // Appended: Qt merges its own states with those already there at map.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
  } else {
    constexpr std::uint32_t add = 1, sourceApplication = 1;
    quendix::x11::sendToRoot(c, rootOf(c), id, desktop, {allDesktops, sourceApplication});
    quendix::x11::sendToRoot(c, rootOf(c), id, state, {add, sticky, 0, sourceApplication});
  }
  xcb_flush(c);
}

bool hasWindowManager() {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const xcb_atom_t check = quendix::x11::internAtom(c, "_NET_SUPPORTING_WM_CHECK");
  return !quendix::x11::cardinals(c, rootOf(c), check, 1, XCB_ATOM_WINDOW).empty();
}

std::uint32_t modifierState() {
  xcb_connection_t* c = connection();
  if (!c) return 0;
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, rootOf(c)), nullptr), &std::free);
  return reply ? reply->mask & 0xFF : 0;
}

}  // namespace quendix::design::x11
