#include "platform/windows/linux/EwmhWindowServer.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/x11/XcbProperties.h"

namespace quendix {

namespace {

using x11::Reply;

// _NET_MOVERESIZE_WINDOW flags: gravity in the low byte, then which of x, y,
// width and height are given, then the source (2: a pager or tool acting for
// the user, which window managers obey without focus-stealing rules).
constexpr std::uint32_t kNorthWestGravity = 1;
constexpr std::uint32_t kHasX = 1u << 8;
constexpr std::uint32_t kHasY = 1u << 9;
constexpr std::uint32_t kHasWidth = 1u << 10;
constexpr std::uint32_t kHasHeight = 1u << 11;
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;

}  // namespace

EwmhWindowServer::EwmhWindowServer(std::string display) : x_(std::move(display)) {}

EwmhWindowServer::~EwmhWindowServer() = default;

bool EwmhWindowServer::supports(const std::string& hint) {
  const auto supported = x_.cardinals(x_.root(), "_NET_SUPPORTED");
  return std::find(supported.begin(), supported.end(), x_.atom(hint)) != supported.end();
}

bool EwmhWindowServer::exists(xcb_window_t window) {
  Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
      x_.get(), xcb_get_window_attributes(x_.get(), window), nullptr));
  return a != nullptr;
}

std::optional<EwmhWindowServer::Described> EwmhWindowServer::describe(xcb_window_t window) {
  Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
      x_.get(), xcb_get_window_attributes(x_.get(), window), nullptr));
  if (!a) return std::nullopt;
  Described d;
  d.entry.windowNumber = window;
  if (const auto pid = x_.clientPid(window)) d.entry.ownerPID = *pid;
  d.entry.bounds = x_.outerBounds(window);
  d.entry.title = x_.title(window);
  d.viewable =
      a->map_state == XCB_MAP_STATE_VIEWABLE && !x_.hasState(window, "_NET_WM_STATE_HIDDEN");
  for (const auto type : x_.cardinals(window, "_NET_WM_WINDOW_TYPE")) {
    if (type == x_.atom("_NET_WM_WINDOW_TYPE_DESKTOP") ||
        type == x_.atom("_NET_WM_WINDOW_TYPE_DOCK")) {
      d.desktopOrPanel = true;
    }
  }
  return d;
}

std::optional<std::vector<WindowListEntry>> EwmhWindowServer::onScreenWindows() {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return std::nullopt;
  std::vector<WindowListEntry> out;
  for (const auto w : x_.clients()) {
    const auto d = describe(w);
    if (d && d->viewable && !d->desktopOrPanel) out.push_back(d->entry);
  }
  return out;
}

std::optional<std::vector<WindowListEntry>> EwmhWindowServer::windowIncluding(std::uint32_t n) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return std::nullopt;
  std::vector<WindowListEntry> out;
  if (const auto d = describe(n)) out.push_back(d->entry);
  return out;
}

std::vector<WindowScreen> EwmhWindowServer::screens() {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return {};
  std::vector<Rect> frames = x_.monitorFrames();
  if (frames.empty()) {
    Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(x_.get(), xcb_get_geometry(x_.get(), x_.root()), nullptr));
    if (!g) return {};
    frames.push_back({0, 0, static_cast<double>(g->width), static_cast<double>(g->height)});
  }
  std::optional<Rect> workArea;
  const auto area = x_.cardinals(x_.root(), "_NET_WORKAREA");
  const auto current = x_.cardinals(x_.root(), "_NET_CURRENT_DESKTOP");
  const std::size_t desktop = current.empty() ? 0 : current.front();
  if (area.size() >= 4 * (desktop + 1)) {
    const auto* a = &area[4 * desktop];
    workArea = Rect{static_cast<double>(a[0]), static_cast<double>(a[1]), static_cast<double>(a[2]),
                    static_cast<double>(a[3])};
  }
  const double h = frames.front().height;
  const auto flip = [h](const Rect& r) { return Rect{r.x, h - r.y - r.height, r.width, r.height}; };
  std::vector<WindowScreen> out;
  for (const auto& f : frames) {
    Rect visible = f;
    // The work area spans every monitor; its panels only cut the monitor's edges.
    if (workArea && workArea->intersects(f)) {
      const double x0 = std::max(f.x, workArea->x);
      const double y0 = std::max(f.y, workArea->y);
      const double x1 = std::min(f.maxX(), workArea->maxX());
      const double y1 = std::min(f.maxY(), workArea->maxY());
      visible = Rect{x0, y0, x1 - x0, y1 - y0};
    }
    out.push_back(WindowScreen{flip(f), flip(visible)});
  }
  return out;
}

bool EwmhWindowServer::isApplicationRunning(pid_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool EwmhWindowServer::isApplicationActive(pid_t pid) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return false;
  xcb_window_t active = XCB_WINDOW_NONE;
  if (x_.hasWindowManager()) {
    const auto a = x_.cardinals(x_.root(), "_NET_ACTIVE_WINDOW");
    if (!a.empty()) active = a.front();
  } else {
    Reply<xcb_get_input_focus_reply_t> f(
        xcb_get_input_focus_reply(x_.get(), xcb_get_input_focus(x_.get()), nullptr));
    if (f) active = f->focus;
  }
  if (active == XCB_WINDOW_NONE || active == x_.root()) return false;
  return x_.clientPid(active) == pid;
}

bool EwmhWindowServer::activateApplication(pid_t pid, ActivationOptions options) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return false;
  std::vector<xcb_window_t> own;
  for (const auto w : x_.clients()) {
    const auto d = describe(w);
    if (d && d->viewable && !d->desktopOrPanel && d->entry.ownerPID == pid) own.push_back(w);
  }
  if (own.empty()) return false;
  // Bringing all windows forward raises the others first, so the front one
  // ends on top.
  if (options == ActivationOptions::allWindows) {
    for (auto it = own.rbegin(); it != own.rend(); ++it) {
      const std::uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(x_.get(), *it, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
  }
  const xcb_window_t front = own.front();
  if (x_.hasWindowManager()) {
    sendToRoot(front, "_NET_ACTIVE_WINDOW", kSourcePager, XCB_CURRENT_TIME);
  } else {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x_.get(), front, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(x_.get(), XCB_INPUT_FOCUS_POINTER_ROOT, front, XCB_CURRENT_TIME);
  }
  sync();
  return true;
}

bool EwmhWindowServer::canControlWindows() {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return false;
  const char kTest[] = "XTEST";
  Reply<xcb_query_extension_reply_t> ext(xcb_query_extension_reply(
      x_.get(), xcb_query_extension(x_.get(), sizeof kTest - 1, kTest), nullptr));
  if (!ext || !ext->present) return false;
  if (!x_.hasWindowManager()) return true;
  return supports("_NET_MOVERESIZE_WINDOW") && supports("_NET_ACTIVE_WINDOW");
}

std::optional<std::vector<WindowElement>> EwmhWindowServer::applicationWindows(pid_t pid) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return std::nullopt;
  std::vector<WindowElement> out;
  for (const auto w : x_.clients()) {
    if (x_.clientPid(w) == pid) out.push_back(w);
  }
  return out;
}

std::optional<std::string> EwmhWindowServer::elementTitle(WindowElement element) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return std::nullopt;
  return x_.title(element);
}

std::optional<WindowPoint> EwmhWindowServer::elementPosition(WindowElement element) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return std::nullopt;
  const auto b = x_.outerBounds(element);
  if (!b) return std::nullopt;
  return WindowPoint{b->x, b->y};
}

std::optional<Size> EwmhWindowServer::elementSize(WindowElement element) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return std::nullopt;
  const auto b = x_.outerBounds(element);
  if (!b) return std::nullopt;
  return b->size();
}

std::optional<bool> EwmhWindowServer::elementFullScreen(WindowElement element) {
  std::lock_guard lock(mutex_);
  if (!x_.connect() || !exists(element)) return std::nullopt;
  return x_.hasState(element, "_NET_WM_STATE_FULLSCREEN");
}

ElementResult EwmhWindowServer::setElementPosition(WindowElement element, WindowPoint p) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return ElementResult::cannotComplete;
  if (!exists(element)) return ElementResult::invalidElement;
  const auto x = static_cast<std::int32_t>(p.x);
  const auto y = static_cast<std::int32_t>(p.y);
  if (x_.hasWindowManager()) {
    sendToRoot(element, "_NET_MOVERESIZE_WINDOW",
               kNorthWestGravity | kHasX | kHasY | (kSourcePager << 12),
               static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  } else {
    const std::uint32_t values[2] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(x_.get(), element, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  }
  sync();
  return ElementResult::success;
}

ElementResult EwmhWindowServer::setElementSize(WindowElement element, Size s) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return ElementResult::cannotComplete;
  if (!exists(element)) return ElementResult::invalidElement;
  const auto e = x_.frameExtents(element);
  const double w = s.width - e.left - e.right;
  const double h = s.height - e.top - e.bottom;
  // X sizes are 16-bit and never zero; anything else is a caller's mistake.
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return ElementResult::failure;
  const auto cw = static_cast<std::uint32_t>(w);
  const auto ch = static_cast<std::uint32_t>(h);
  if (x_.hasWindowManager()) {
    sendToRoot(element, "_NET_MOVERESIZE_WINDOW",
               kNorthWestGravity | kHasWidth | kHasHeight | (kSourcePager << 12), 0, 0, cw, ch);
  } else {
    const std::uint32_t values[2] = {cw, ch};
    xcb_configure_window(x_.get(), element, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
  }
  sync();
  return ElementResult::success;
}

ElementResult EwmhWindowServer::setElementFullScreen(WindowElement element, bool fullScreen) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return ElementResult::cannotComplete;
  if (!exists(element)) return ElementResult::invalidElement;
  const xcb_atom_t full = x_.atom("_NET_WM_STATE_FULLSCREEN");
  if (x_.hasWindowManager()) {
    if (!supports("_NET_WM_STATE_FULLSCREEN")) return ElementResult::unsupported;
    sendToRoot(element, "_NET_WM_STATE", fullScreen ? kStateAdd : kStateRemove, full, 0,
               kSourcePager);
  } else {
    // Without a manager the property is only a note; keep it truthful.
    auto state = x_.cardinals(element, "_NET_WM_STATE");
    std::erase(state, full);
    if (fullScreen) state.push_back(full);
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, element, x_.atom("_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(state.size()), state.data());
  }
  sync();
  return ElementResult::success;
}

ElementResult EwmhWindowServer::setElementMain(WindowElement element) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return ElementResult::cannotComplete;
  // X11 has no main window apart from the focused one.
  return exists(element) ? ElementResult::unsupported : ElementResult::invalidElement;
}

ElementResult EwmhWindowServer::setElementFocused(WindowElement element) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return ElementResult::cannotComplete;
  if (!exists(element)) return ElementResult::invalidElement;
  if (x_.hasWindowManager()) {
    sendToRoot(element, "_NET_ACTIVE_WINDOW", kSourcePager, XCB_CURRENT_TIME);
  } else {
    xcb_set_input_focus(x_.get(), XCB_INPUT_FOCUS_POINTER_ROOT, element, XCB_CURRENT_TIME);
  }
  sync();
  return ElementResult::success;
}

ElementResult EwmhWindowServer::raiseElement(WindowElement element) {
  std::lock_guard lock(mutex_);
  if (!x_.connect()) return ElementResult::cannotComplete;
  if (!exists(element)) return ElementResult::invalidElement;
  if (x_.hasWindowManager() && supports("_NET_RESTACK_WINDOW")) {
    sendToRoot(element, "_NET_RESTACK_WINDOW", kSourcePager, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE);
  } else {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x_.get(), element, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  sync();
  return ElementResult::success;
}

void EwmhWindowServer::sendToRoot(xcb_window_t window, const std::string& type, std::uint32_t d0,
                                  std::uint32_t d1, std::uint32_t d2, std::uint32_t d3,
                                  std::uint32_t d4) {
  x11::sendToRoot(x_.get(), x_.root(), window, x_.atom(type), {d0, d1, d2, d3, d4});
}

void EwmhWindowServer::sync() {
  std::free(xcb_get_input_focus_reply(x_.get(), xcb_get_input_focus(x_.get()), nullptr));
  // Errors of requests without replies (a window that went meanwhile) arrive
  // as events; nobody reads them, so they must not pile up.
  while (auto* event = xcb_poll_for_event(x_.get())) std::free(event);
}

}  // namespace quendix
