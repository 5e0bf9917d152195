#include "platform/x11/EwmhConnection.h"

#include <xcb/randr.h>

#include <algorithm>

#include "platform/x11/XcbConnect.h"
#include "platform/x11/XcbProperties.h"

namespace quendix::x11 {

EwmhConnection::EwmhConnection(std::string display) : display_(std::move(display)) {}

EwmhConnection::~EwmhConnection() {
  if (connection_) xcb_disconnect(connection_);
}

xcb_connection_t* EwmhConnection::connect() {
  if (connection_ && !xcb_connection_has_error(connection_)) return connection_;
  if (connection_) xcb_disconnect(connection_);
  connection_ = nullptr;
  atoms_.clear();
  xcb_connection_t* c = x11::connect(display_.empty() ? nullptr : display_.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  connection_ = c;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  ++connections_;
  return connection_;
}

xcb_atom_t EwmhConnection::atom(const std::string& name) {
  if (const auto it = atoms_.find(name); it != atoms_.end()) return it->second;
  const xcb_atom_t a = internAtom(connection_, name);
  if (a != XCB_ATOM_NONE) atoms_[name] = a;
  return a;
}

std::vector<std::uint32_t> EwmhConnection::cardinals(xcb_window_t window,
                                                     const std::string& property,
                                                     std::uint32_t maxLongs, xcb_atom_t type) {
  return x11::cardinals(connection_, window, atom(property), maxLongs, type);
}

std::optional<std::string> EwmhConnection::text(xcb_window_t window, const std::string& property) {
  return x11::text(connection_, window, atom(property));
}

std::optional<std::string> EwmhConnection::title(xcb_window_t window) {
  auto t = text(window, "_NET_WM_NAME");
  return t ? t : text(window, "WM_NAME");
}

std::optional<pid_t> EwmhConnection::clientPid(xcb_window_t window) {
  if (const auto pid = cardinals(window, "_NET_WM_PID"); !pid.empty() && pid.front() > 0) {
    return static_cast<pid_t>(pid.front());
  }
  return localClientPid(connection_, window);
}

bool EwmhConnection::hasState(xcb_window_t window, const std::string& state) {
  const auto states = cardinals(window, "_NET_WM_STATE");
  return std::find(states.begin(), states.end(), atom(state)) != states.end();
}

bool EwmhConnection::hasWindowManager() {
  const auto check = cardinals(root(), "_NET_SUPPORTING_WM_CHECK");
  if (check.empty()) return false;
  // A manager that died leaves its property behind; the child must point to itself.
  const auto self = cardinals(check.front(), "_NET_SUPPORTING_WM_CHECK");
  return !self.empty() && self.front() == check.front();
}

std::vector<xcb_window_t> EwmhConnection::clients() {
  std::vector<xcb_window_t> out;
  if (hasWindowManager()) {
    auto list = cardinals(root(), "_NET_CLIENT_LIST_STACKING");
    if (list.empty()) list = cardinals(root(), "_NET_CLIENT_LIST");
    out.assign(list.rbegin(), list.rend());
    return out;
  }
  Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root()), nullptr));
  if (!tree) return out;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int n = xcb_query_tree_children_length(tree.get());
  for (int i = n - 1; i >= 0; --i) {
    Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
    // Popups place themselves and are no one's top-level window.
    if (a && !a->override_redirect && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
      out.push_back(children[i]);
    }
  }
  return out;
}

EwmhConnection::Extents EwmhConnection::frameExtents(xcb_window_t window) {
  const auto e = cardinals(window, "_NET_FRAME_EXTENTS");
  if (e.size() < 4) return {};
  return {static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]),
          static_cast<int>(e[3])};
}

std::optional<Rect> EwmhConnection::outerBounds(xcb_window_t window) {
  const auto gc = xcb_get_geometry(connection_, window);
  const auto tc = xcb_translate_coordinates(connection_, window, root(), 0, 0);
  Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(connection_, gc, nullptr));
  Reply<xcb_translate_coordinates_reply_t> t(
      xcb_translate_coordinates_reply(connection_, tc, nullptr));
  if (!g || !t) return std::nullopt;
  const Extents e = frameExtents(window);
  return Rect{static_cast<double>(t->dst_x - e.left), static_cast<double>(t->dst_y - e.top),
              static_cast<double>(g->width + e.left + e.right),
              static_cast<double>(g->height + e.top + e.bottom)};
}

std::vector<Rect> EwmhConnection::monitorFrames() {
  std::vector<Rect> frames;
  Reply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(
      connection_, xcb_randr_get_monitors(connection_, root(), 1), nullptr));
  if (!monitors) return frames;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
       xcb_randr_monitor_info_next(&it)) {
    const Rect f{static_cast<double>(it.data->x), static_cast<double>(it.data->y),
                 static_cast<double>(it.data->width), static_cast<double>(it.data->height)};
    if (it.data->primary) {
      frames.insert(frames.begin(), f);
    } else {
      frames.push_back(f);
    }
  }
  return frames;
}

}  // namespace quendix::x11
