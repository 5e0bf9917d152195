#include "launcher/linux/X11WindowListSource.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>

#include "platform/x11/XcbProperties.h"

namespace quendix::launcher {

namespace {

using x11::Reply;

// The icon edge the picker draws best: the largest at or under it, else the
// smallest above.
constexpr std::uint32_t kPreferredIconEdge = 64;
// _NET_WM_ICON is read up to 1 MiB of pixels.
constexpr std::uint32_t kMaxIconLongs = 1u << 18;

bool processRuns(pid_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

X11WindowListSource::X11WindowListSource(std::string display) : x_(std::move(display)) {}

X11WindowListSource::~X11WindowListSource() = default;

bool X11WindowListSource::connect() {
  if (!x_.connect()) return false;
  // What was read of an earlier connection names its windows and extension.
  if (x_.connections() != readOn_) {
    readOn_ = x_.connections();
    lastClients_.clear();
  }
  return true;
}

std::vector<Rect> X11WindowListSource::screenFrames() {
  std::vector<Rect> frames = x_.monitorFrames();
  if (frames.empty()) {
    frames.push_back(Rect{0, 0, static_cast<double>(x_.screen()->width_in_pixels),
                          static_cast<double>(x_.screen()->height_in_pixels)});
  }
  return frames;
}

std::vector<X11WindowListSource::Client> X11WindowListSource::readClients() {
  std::vector<Client> out;
  for (const auto w : x_.clients()) {
    Client client;
    client.window = w;
    client.pid = x_.clientPid(w);
    if (const auto cls = x_.text(w, "WM_CLASS")) client.windowClass = x11::windowClass(*cls);
    client.title = x_.title(w);
    client.minimised = x_.hasState(w, "_NET_WM_STATE_HIDDEN");
    out.push_back(std::move(client));
  }
  return out;
}

WindowListSnapshot X11WindowListSource::snapshot() {
  std::lock_guard lock(mutex_);
  WindowListSnapshot snapshot;
  snapshot.ownPID = ::getpid();
  if (!connect()) return snapshot;
  snapshot.canReadWindowStates = x_.hasWindowManager();
  snapshot.screenFrames = screenFrames();
  std::set<std::uint32_t> shareable;
  const xcb_atom_t normal = x_.atom("_NET_WM_WINDOW_TYPE_NORMAL");
  const xcb_atom_t dialog = x_.atom("_NET_WM_WINDOW_TYPE_DIALOG");
  lastClients_ = readClients();
  for (const auto& client : lastClients_) {
    shareable.insert(client.window);
    WindowRecord record;
    record.number = client.window;
    if (client.pid) record.ownerPID = *client.pid;
    record.title = client.title;
    record.ownerName = client.windowClass;

    const auto types = x_.cardinals(client.window, "_NET_WM_WINDOW_TYPE");
    const bool ordinary = types.empty() || types.front() == normal || types.front() == dialog;
    const bool keptAbove = x_.hasState(client.window, "_NET_WM_STATE_ABOVE");
    record.layer = ordinary && !keptAbove ? 0 : 3;

    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        x_.get(), xcb_get_window_attributes(x_.get(), client.window), nullptr));
    if (!attributes) continue;
    record.isOnScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !client.minimised;
    if (const auto opacity = x_.cardinals(client.window, "_NET_WM_WINDOW_OPACITY");
        !opacity.empty()) {
      record.alpha = static_cast<double>(opacity.front()) / 0xFFFFFFFFu;
    }

    record.bounds = x_.outerBounds(client.window);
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
    if (connect()) {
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
  if (!connect()) return titles;
  for (const auto& client : knownClients()) {
    if (client.pid == pid && client.minimised && client.title) titles.insert(*client.title);
  }
  return titles;
}

AppIcon X11WindowListSource::applicationIcon(pid_t pid) {
  std::lock_guard lock(mutex_);
  if (!connect()) return nullptr;
  for (const auto& client : knownClients()) {
    if (client.pid != pid) continue;
    const auto data = x_.cardinals(client.window, "_NET_WM_ICON", kMaxIconLongs);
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
