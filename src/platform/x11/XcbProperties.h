#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendix::x11 {

// Atoms, window properties and window-manager requests on any connection.

// The atom of `name`, made when the server has none unless `onlyIfExists`;
// XCB_ATOM_NONE when there is none or the server does not answer.
xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name, bool onlyIfExists = false);

// A request to the window manager about `window`: a client message of up to
// five 32-bit values sent to the root, where managers listen for them.
void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<std::uint32_t> data);

// A property's 32-bit values (windows, atoms, cardinals), up to `maxLongs`;
// empty when it is not set or not of 32-bit values. XCB_ATOM_NONE as the
// property, as from an atom that could not be had, reads nothing.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                     std::uint32_t maxLongs = 4096,
                                     xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);
// A property of 8-bit values as stored, up to `maxLongs` * 4 bytes.
std::optional<std::string> text(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                std::uint32_t maxLongs = 4096);

// The class in a WM_CLASS value (the instance and the class, each ended by a
// NUL); nothing when it names none.
std::optional<std::string> windowClass(std::string_view wmClass);

// The local client pid the X server knows for the client that made
// `window` (X-Resource), for programs that name none in _NET_WM_PID (plain
// Xt ones); nothing for a remote client or without the extension.
std::optional<pid_t> localClientPid(xcb_connection_t* c, xcb_window_t window);

}  // namespace quendix::x11
