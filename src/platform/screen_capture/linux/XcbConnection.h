#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/x11/XcbReply.h"

namespace quendix::x11 {

// One connection to the X server, closed on destruction. XCB connections
// may be used from several threads at once.
class XcbConnection {
 public:
  // Connects to `display` (nothing = $DISPLAY). Throws MediaError when the
  // server cannot be reached.
  explicit XcbConnection(const std::optional<std::string>& display = std::nullopt);
  ~XcbConnection();
  XcbConnection(const XcbConnection&) = delete;
  XcbConnection& operator=(const XcbConnection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }
  bool hasError() const { return xcb_connection_has_error(connection_) != 0; }

  // Interned atom (cached); XCB_ATOM_NONE when the server refuses.
  xcb_atom_t atom(std::string_view name);
  // Whether the server offers an extension (by its X name, e.g. "MIT-SHM").
  bool hasExtension(std::string_view name) const;

  // A whole property as bytes, or nothing when it is not set.
  std::optional<std::vector<std::uint8_t>> property(xcb_window_t window, xcb_atom_t property,
                                                    xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);
  // A text property (UTF-8 or Latin-1 as stored).
  std::optional<std::string> textProperty(xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);
  // A list of 32-bit values (windows, atoms, cardinals).
  std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property,
                                       xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);

  // The error of the display server as a MediaError of the capture domain.
  static MediaError connectionLost();

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  struct AtomCache;
  std::unique_ptr<AtomCache> atoms_;
};

}  // namespace quendix::x11
