#include "platform/screen_capture/linux/XcbConnection.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/x11/XcbConnect.h"
#include "platform/x11/XcbProperties.h"

namespace quendix::x11 {

struct XcbConnection::AtomCache {
  std::mutex mutex;
  std::map<std::string, xcb_atom_t, std::less<>> atoms;
};

XcbConnection::XcbConnection(const std::optional<std::string>& display)
    : atoms_(std::make_unique<AtomCache>()) {
  int screenNumber = 0;
  connection_ = x11::connect(display ? display->c_str() : nullptr, &screenNumber);
  if (!connection_ || xcb_connection_has_error(connection_)) {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
    throw MediaError(
        MediaError::kCaptureDomain, 10,
        "Couldn't connect to the X display" + (display ? " " + *display : std::string()) + ".",
        "Screen recording needs an X11 session; check that DISPLAY is set.");
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  screen_ = it.data;
  if (!screen_) {
    xcb_disconnect(connection_);
    connection_ = nullptr;
    throw MediaError(MediaError::kCaptureDomain, 10, "The X display has no screen.");
  }
}

XcbConnection::~XcbConnection() {
  if (connection_) xcb_disconnect(connection_);
}

xcb_atom_t XcbConnection::atom(std::string_view name) {
  {
    std::lock_guard lock(atoms_->mutex);
    auto it = atoms_->atoms.find(name);
    if (it != atoms_->atoms.end()) return it->second;
  }
  const xcb_atom_t a = internAtom(connection_, name);
  std::lock_guard lock(atoms_->mutex);
  atoms_->atoms.emplace(std::string(name), a);
  return a;
}

bool XcbConnection::hasExtension(std::string_view name) const {
  auto cookie =
      xcb_query_extension(connection_, static_cast<std::uint16_t>(name.size()), name.data());
  Reply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(connection_, cookie, nullptr));
  return reply && reply->present;
}

std::optional<std::vector<std::uint8_t>> XcbConnection::property(xcb_window_t window,
                                                                 xcb_atom_t property,
                                                                 xcb_atom_t type) {
  if (property == XCB_ATOM_NONE) return std::nullopt;
  // Long enough for any title or window list in one request.
  constexpr std::uint32_t kMaxLongs = 1 << 16;
  auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, kMaxLongs);
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
  int len = xcb_get_property_value_length(reply.get());
  return std::vector<std::uint8_t>(data, data + len);
}

std::optional<std::string> XcbConnection::textProperty(xcb_window_t window, xcb_atom_t property,
                                                       xcb_atom_t type) {
  auto bytes = this->property(window, property, type);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::vector<std::uint32_t> XcbConnection::cardinals(xcb_window_t window, xcb_atom_t property,
                                                    xcb_atom_t type) {
  auto bytes = this->property(window, property, type);
  std::vector<std::uint32_t> out;
  // An empty property has no data at all, and memcpy may not be handed null.
  if (!bytes || bytes->size() < 4) return out;
  out.resize(bytes->size() / 4);
  std::memcpy(out.data(), bytes->data(), out.size() * 4);
  return out;
}

MediaError XcbConnection::connectionLost() {
  return MediaError(MediaError::kCaptureDomain, 11, "The connection to the X display was lost.",
                    "The display server may have stopped; start the recording again.");
}

}  // namespace quendix::x11
