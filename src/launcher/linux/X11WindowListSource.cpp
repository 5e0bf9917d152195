#include "launcher/linux/X11WindowListSource.h"

#include <signal.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace quendix::launcher {

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The X-Resource extension's client-id query (no packaged binding here):
// request 4 with one spec {client XID, mask}; the pid mask is 2.
xcb_extension_t resExtension = {"X-Resource", 0};
constexpr std::uint8_t kResQueryClientIDs = 4;
constexpr std::uint32_t kResLocalClientPIDMask = 2;

// The icon edge the picker draws best: the largest at or under it, else the
// smallest above.
constexpr std::uint32_t kPreferredIconEdge = 64;
// _NET_WM_ICON is read up to 1 MiB of pixels.
constexpr std::uint32_t kMaxIconLongs = 1u << 18;

bool processRuns(pid_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

X11WindowListSource::X11WindowListSource(std::string display) : display_(std::move(display)) {}

X11WindowListSource::~X11WindowListSource() {
  if (connection_) xcb_disconnect(connection_);
}

xcb_connection_t* X11WindowListSource::connection() {
  if (connection_ && !xcb_connection_has_error(connection_)) return connection_;
  if (connection_) xcb_disconnect(connection_);
  connection_ = nullptr;
  atoms_.clear();
  lastClients_.clear();
  resChecked_ = false;
  xcb_connection_t* c = xcb_connect(display_.empty() ? nullptr : display_.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  connection_ = c;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  return connection_;
}

xcb_atom_t X11WindowListSource::atom(const std::string& name) {
  if (const auto it = atoms_.find(name); it != atoms_.end()) return it->second;
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      connection_,
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr));
  const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  if (r) atoms_[name] = a;
  return a;
}

std::vector<std::uint32_t> X11WindowListSource::cardinals(xcb_window_t window,
                                                          const std::string& property,
                                                          std::uint32_t maxLongs) {
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(connection_,
                             xcb_get_property(connection_, 0, window, atom(property),
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, maxLongs),
                             nullptr));
  if (!r || r->format != 32) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  return {data, data + xcb_get_property_value_length(r.get()) / 4};
}

std::optional<std::string> X11WindowListSource::text(xcb_window_t window,
                                                     const std::string& property) {
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      nullptr));
  if (!r || r->type == XCB_ATOM_NONE || r->format != 8) return std::nullopt;
  const auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
  return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

bool X11WindowListSource::hasWindowManager() {
  const auto check = cardinals(screen_->root, "_NET_SUPPORTING_WM_CHECK");
  if (check.empty()) return false;
  const auto self = cardinals(check.front(), "_NET_SUPPORTING_WM_CHECK");
  return !self.empty() && self.front() == check.front();
}

std::vector<xcb_window_t> X11WindowListSource::clients(bool managed) {
  std::vector<xcb_window_t> out;
  if (managed) {
    auto list = cardinals(screen_->root, "_NET_CLIENT_LIST_STACKING");
    if (list.empty()) list = cardinals(screen_->root, "_NET_CLIENT_LIST");
    out.assign(list.rbegin(), list.rend());
    return out;
  }
  Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr));
  if (!tree) return out;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int n = xcb_query_tree_children_length(tree.get());
  for (int i = n - 1; i >= 0; --i) {
    Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
    if (a && !a->override_redirect && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
      out.push_back(children[i]);
    }
  }
  return out;
}

std::optional<pid_t> X11WindowListSource::clientPID(xcb_window_t window) {
  if (const auto pid = cardinals(window, "_NET_WM_PID"); !pid.empty() && pid.front() > 0) {
    return static_cast<pid_t>(pid.front());
  }
  if (!resChecked_) {
    resChecked_ = true;
    const auto* data = xcb_get_extension_data(connection_, &resExtension);
    resOpcode_ =
        data && data->present ? std::optional<std::uint8_t>(data->major_opcode) : std::nullopt;
  }
  if (!resOpcode_) return std::nullopt;

  // Programs that do not set _NET_WM_PID (plain Xt ones) still have a local
  // client pid the server knows.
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
  const unsigned sequence =
      xcb_send_request(connection_, XCB_REQUEST_CHECKED, parts + 2, &protocol);
  xcb_generic_error_t* error = nullptr;
  Reply<std::uint8_t> reply(
      static_cast<std::uint8_t*>(xcb_wait_for_reply(connection_, sequence, &error)));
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

std::vector<Rect> X11WindowListSource::screenFrames() {
  std::vector<Rect> frames;
  Reply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(
      connection_, xcb_randr_get_monitors(connection_, screen_->root, 1), nullptr));
  if (monitors) {
    auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get());
    for (; it.rem; xcb_randr_monitor_info_next(&it)) {
      const Rect frame{static_cast<double>(it.data->x), static_cast<double>(it.data->y),
                       static_cast<double>(it.data->width), static_cast<double>(it.data->height)};
      if (it.data->primary) {
        frames.insert(frames.begin(), frame);
      } else {
        frames.push_back(frame);
      }
    }
  }
  if (frames.empty()) {
    frames.push_back(Rect{0, 0, static_cast<double>(screen_->width_in_pixels),
                          static_cast<double>(screen_->height_in_pixels)});
  }
  return frames;
}

std::vector<X11WindowListSource::Client> X11WindowListSource::readClients() {
  std::vector<Client> out;
  for (const auto w : clients(hasWindowManager())) {
    Client client;
    client.window = w;
    client.pid = clientPID(w);
    if (const auto cls = text(w, "WM_CLASS")) {
      // Instance and class, each NUL-terminated.
      const auto split = cls->find('\0');
      if (split != std::string::npos) {
        std::string name = cls->substr(split + 1);
        if (const auto end = name.find('\0'); end != std::string::npos) name.resize(end);
        if (!name.empty()) client.windowClass = name;
      }
    }
    client.title = text(w, "_NET_WM_NAME");
    if (!client.title) client.title = text(w, "WM_NAME");
    const auto state = cardinals(w, "_NET_WM_STATE");
    client.minimised =
        std::find(state.begin(), state.end(), atom("_NET_WM_STATE_HIDDEN")) != state.end();
    out.push_back(std::move(client));
  }
  return out;
}

WindowListSnapshot X11WindowListSource::snapshot() {
  std::lock_guard lock(mutex_);
  WindowListSnapshot snapshot;
  snapshot.ownPID = ::getpid();
  if (!connection()) return snapshot;
  snapshot.canReadWindowStates = hasWindowManager();
  snapshot.screenFrames = screenFrames();
  std::set<std::uint32_t> shareable;
  const xcb_atom_t normal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
  const xcb_atom_t dialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
  lastClients_ = readClients();
  for (const auto& client : lastClients_) {
    shareable.insert(client.window);
    WindowRecord record;
    record.number = client.window;
    if (client.pid) record.ownerPID = *client.pid;
    record.title = client.title;
    record.ownerName = client.windowClass;

    const auto types = cardinals(client.window, "_NET_WM_WINDOW_TYPE");
    const bool ordinary = types.empty() || types.front() == normal || types.front() == dialog;
    const auto state = cardinals(client.window, "_NET_WM_STATE");
    const bool keptAbove = std::find(state.begin(), state.end(), above) != state.end();
    record.layer = ordinary && !keptAbove ? 0 : 3;

    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, client.window), nullptr));
    if (!attributes) continue;
    record.isOnScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !client.minimised;
    if (const auto opacity = cardinals(client.window, "_NET_WM_WINDOW_OPACITY"); !opacity.empty()) {
      record.alpha = static_cast<double>(opacity.front()) / 0xFFFFFFFFu;
    }

    const auto gc = xcb_get_geometry(connection_, client.window);
    const auto tc = xcb_translate_coordinates(connection_, client.window, screen_->root, 0, 0);
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(connection_, gc, nullptr));
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(connection_, tc, nullptr));
    if (g && t) {
      const auto e = cardinals(client.window, "_NET_FRAME_EXTENTS");
      const double left = e.size() >= 4 ? e[0] : 0, right = e.size() >= 4 ? e[1] : 0;
      const double top = e.size() >= 4 ? e[2] : 0, bottom = e.size() >= 4 ? e[3] : 0;
      record.bounds =
          Rect{t->dst_x - left, t->dst_y - top, g->width + left + right, g->height + top + bottom};
    }
    snapshot.records.push_back(std::move(record));
  }
  snapshot.shareableIDs = std::move(shareable);
  return snapshot;
}

const std::vector<X11WindowListSource::Client>& X11WindowListSource::knownClients() {
  if (lastClients_.empty()) lastClients_ = readClients();
  return lastClients_;
}

std::optional<RunningApplication> X11WindowListSource::runningApplication(pid_t pid) {
  if (!processRuns(pid)) return std::nullopt;
  RunningApplication app;
  {
    std::lock_guard lock(mutex_);
    if (connection()) {
      for (const auto& client : knownClients()) {
        if (client.pid == pid && client.windowClass) {
          app.bundleID = client.windowClass;
          app.localizedName = client.windowClass;
          break;
        }
      }
    }
  }
  if (!app.localizedName) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && !name.empty()) app.localizedName = name;
  }
  return app;
}

std::set<std::string> X11WindowListSource::minimisedWindowTitles(pid_t pid) {
  std::lock_guard lock(mutex_);
  std::set<std::string> titles;
  if (!connection()) return titles;
  for (const auto& client : knownClients()) {
    if (client.pid == pid && client.minimised && client.title) titles.insert(*client.title);
  }
  return titles;
}

AppIcon X11WindowListSource::applicationIcon(pid_t pid) {
  std::lock_guard lock(mutex_);
  if (!connection()) return nullptr;
  for (const auto& client : knownClients()) {
    if (client.pid != pid) continue;
    const auto data = cardinals(client.window, "_NET_WM_ICON", kMaxIconLongs);
    std::size_t best = data.size();
    std::uint32_t bestEdge = 0;
    for (std::size_t at = 0; at + 2 <= data.size();) {
      const std::uint32_t w = data[at], h = data[at + 1];
      const std::size_t pixels = std::size_t{w} * h;
      if (w == 0 || h == 0 || pixels > data.size() - at - 2) break;
      const std::uint32_t edge = std::max(w, h);
      const bool better =
          best == data.size() ||
          (edge <= kPreferredIconEdge ? (bestEdge > kPreferredIconEdge || edge > bestEdge)
                                      : (bestEdge > kPreferredIconEdge && edge < bestEdge));
      if (better) {
        best = at;
        bestEdge = edge;
      }
      at += 2 + pixels;
    }
    if (best == data.size()) continue;
    auto icon = std::make_shared<AppIconImage>();
    icon->width = static_cast<int>(data[best]);
    icon->height = static_cast<int>(data[best + 1]);
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(best + 2);
    icon->argb.assign(first, first + static_cast<std::ptrdiff_t>(icon->width) * icon->height);
    return icon;
  }
  return nullptr;
}

}  // namespace quendix::launcher
