#include "platform/x11/XcbProperties.h"

#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/XcbReply.h"

namespace quendix::x11 {

xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name, bool onlyIfExists) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c,
                            xcb_intern_atom(c, onlyIfExists ? 1 : 0,
                                            static_cast<std::uint16_t>(name.size()), name.data()),
                            nullptr));
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

void sendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<std::uint32_t> data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 5), event.data.data32);
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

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

namespace {
// The X-Resource extension's client-id query (no packaged binding here):
// request 4 with one spec {client XID, mask}; the pid mask is 2.
xcb_extension_t resExtension = {"X-Resource", 0};
constexpr std::uint8_t kResQueryClientIDs = 4;
constexpr std::uint32_t kResLocalClientPIDMask = 2;
}  // namespace

std::optional<pid_t> localClientPid(xcb_connection_t* c, xcb_window_t window) {
  // xcb keeps the extension's answer for the connection: asked once.
  const auto* data = xcb_get_extension_data(c, &resExtension);
  if (!data || !data->present) return std::nullopt;
  struct {
    std::uint8_t major;
    std::uint8_t minor;
    std::uint16_t length;
    std::uint32_t numSpecs;
    std::uint32_t client;
    std::uint32_t mask;
  } request{0, 0, 0, 1, window, kResLocalClientPIDMask};
  // xcb writes the two slots before the request's own parts.
  iovec parts[3] = {};
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  xcb_protocol_request_t protocol{1, &resExtension, kResQueryClientIDs, 0};
  const unsigned sequence = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &protocol);
  xcb_generic_error_t* error = nullptr;
  Reply<std::uint8_t> reply(static_cast<std::uint8_t*>(xcb_wait_for_reply(c, sequence, &error)));
  std::free(error);
  if (!reply) return std::nullopt;
  std::uint32_t replyLongs = 0;
  std::uint32_t numIDs = 0;
  std::memcpy(&replyLongs, reply.get() + 4, 4);
  std::memcpy(&numIDs, reply.get() + 8, 4);
  const std::size_t size = 32 + std::size_t{replyLongs} * 4;
  std::size_t at = 32;
  for (std::uint32_t i = 0; i < numIDs && at + 12 <= size; ++i) {
    std::uint32_t mask = 0;
    std::uint32_t valueBytes = 0;
    std::memcpy(&mask, reply.get() + at + 4, 4);
    std::memcpy(&valueBytes, reply.get() + at + 8, 4);
    at += 12;
    if (mask == kResLocalClientPIDMask && valueBytes == 4 && at + 4 <= size) {
      std::uint32_t pid = 0;
      std::memcpy(&pid, reply.get() + at, 4);
      if (pid > 0) return static_cast<pid_t>(pid);
    }
    at += std::size_t{valueBytes / 4} * 4;
  }
  return std::nullopt;
}

}  // namespace quendix::x11
