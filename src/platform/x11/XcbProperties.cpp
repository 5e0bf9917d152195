#include "platform/x11/XcbProperties.h"

#include "platform/x11/XcbReply.h"

namespace quendix::x11 {

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                     std::uint32_t maxLongs, xcb_atom_t type) {
  if (property == XCB_ATOM_NONE) return {};
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, type, 0, maxLongs), nullptr));
  if (!r || r->format != 32) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  return {data, data + xcb_get_property_value_length(r.get()) / 4};
}

std::optional<std::string> text(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                std::uint32_t maxLongs) {
  if (property == XCB_ATOM_NONE) return std::nullopt;
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxLongs),
      nullptr));
  if (!r || r->type == XCB_ATOM_NONE || r->format != 8) return std::nullopt;
  const auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
  return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

std::optional<std::string> windowClass(std::string_view wmClass) {
  const auto split = wmClass.find('\0');
  if (split == std::string_view::npos) return std::nullopt;
  std::string_view name = wmClass.substr(split + 1);
  if (const auto end = name.find('\0'); end != std::string_view::npos) name = name.substr(0, end);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

}  // namespace quendix::x11
