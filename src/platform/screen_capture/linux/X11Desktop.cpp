#include "platform/screen_capture/linux/X11Desktop.h"

#include <unistd.h>
#include <xcb/randr.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "foundation/NumberText.h"
#include "platform/x11/XcbProperties.h"

namespace quendix::x11 {
namespace {

// How deep below a frame the application window may sit (window managers
// nest it one or two levels down).
constexpr int kClientSearchDepth = 3;

bool hasWmState(XcbConnection& x, xcb_window_t w) {
  return x.property(w, x.atom("WM_STATE")).has_value();
}

xcb_window_t findClient(XcbConnection& x, xcb_window_t w, int depth) {
  if (hasWmState(x, w)) return w;
  if (depth == 0) return XCB_WINDOW_NONE;
  Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), w), nullptr));
  if (!tree) return XCB_WINDOW_NONE;
  xcb_window_t* kids = xcb_query_tree_children(tree.get());
  int n = xcb_query_tree_children_length(tree.get());
  for (int i = n - 1; i >= 0; --i) {
    xcb_window_t found = findClient(x, kids[i], depth - 1);
    if (found != XCB_WINDOW_NONE) return found;
  }
  return XCB_WINDOW_NONE;
}

CaptureWindow::Role roleOf(XcbConnection& x, xcb_window_t client, bool overrideRedirect) {
  auto types = x.cardinals(client, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
  for (xcb_atom_t t : types) {
    if (t == x.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) return CaptureWindow::Role::desktop;
    if (t == x.atom("_NET_WM_WINDOW_TYPE_DOCK")) return CaptureWindow::Role::dock;
    for (const char* popup : {"_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                              "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
                              "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_WINDOW_TYPE_DND"}) {
      if (t == x.atom(popup)) return CaptureWindow::Role::popup;
    }
    if (t == x.atom("_NET_WM_WINDOW_TYPE_NORMAL") || t == x.atom("_NET_WM_WINDOW_TYPE_DIALOG")) {
      return CaptureWindow::Role::normal;
    }
    if (t == x.atom("_NET_WM_WINDOW_TYPE_UTILITY") || t == x.atom("_NET_WM_WINDOW_TYPE_TOOLBAR") ||
        t == x.atom("_NET_WM_WINDOW_TYPE_SPLASH")) {
      return CaptureWindow::Role::accessory;
    }
  }
  return overrideRedirect ? CaptureWindow::Role::popup : CaptureWindow::Role::normal;
}

std::optional<std::string> titleOf(XcbConnection& x, xcb_window_t client) {
  auto t = x.textProperty(client, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"));
  if (!t) t = x.textProperty(client, XCB_ATOM_WM_NAME);
  if (t && t->empty()) return std::nullopt;
  return t;
}

std::uint64_t fnv1a(const std::string& bytes, std::uint64_t seed) {
  std::uint64_t hash = seed;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
  Reply<xcb_get_atom_name_reply_t> r(
      xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
  if (!r) return {};
  return std::string(xcb_get_atom_name_name(r.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
}

std::string outputName(const xcb_randr_get_output_info_reply_t& info) {
  return std::string(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(
                         const_cast<xcb_randr_get_output_info_reply_t*>(&info))),
                     static_cast<std::size_t>(xcb_randr_get_output_info_name_length(&info)));
}

std::string outputName(xcb_connection_t* c, xcb_randr_output_t output) {
  Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
      c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
  return info ? outputName(*info) : std::string();
}

std::optional<std::string> outputEDID(xcb_connection_t* c, xcb_randr_output_t output,
                                      xcb_atom_t edid) {
  if (edid == XCB_ATOM_NONE) return std::nullopt;
  Reply<xcb_randr_get_output_property_reply_t> r(xcb_randr_get_output_property_reply(
      c, xcb_randr_get_output_property(c, output, edid, XCB_ATOM_ANY, 0, 256, 0, 0), nullptr));
  if (!r || r->format != 8) return std::nullopt;
  const int length = xcb_randr_get_output_property_data_length(r.get());
  if (length <= 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(r.get())),
                     static_cast<std::size_t>(length));
}

// A display's identity from its output: the EDID's, which stays with the
// monitor across ports, else the name.
std::optional<std::string> uuidOf(XcbConnection& x, std::optional<xcb_randr_output_t> output,
                                  const std::string& name) {
  if (output) {
    if (const auto edid = outputEDID(x.get(), *output, x.atom("EDID")))
      return X11Desktop::uuidFromEDID(*edid);
  }
  if (!name.empty()) return name;
  return std::nullopt;
}

// The window and its manager's decorations, from where the window sits on
// the root and the extents the manager announces.
std::optional<Rect> decoratedFrameOf(XcbConnection& x, xcb_window_t client) {
  xcb_connection_t* c = x.get();
  const auto gc = xcb_get_geometry(c, client);
  const auto tc = xcb_translate_coordinates(c, client, x.root(), 0, 0);
  Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, gc, nullptr));
  Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, tc, nullptr));
  if (!g || !t) return std::nullopt;
  const auto e = cardinals(c, client, x.atom("_NET_FRAME_EXTENTS"));
  const double left = e.size() >= 4 ? e[0] : 0, right = e.size() >= 4 ? e[1] : 0;
  const double top = e.size() >= 4 ? e[2] : 0, bottom = e.size() >= 4 ? e[3] : 0;
  return Rect{double(t->dst_x) - left, double(t->dst_y) - top, double(g->width) + left + right,
              double(g->height) + top + bottom};
}

std::string commOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace

std::vector<std::shared_ptr<CaptureDisplay>> X11Desktop::displays(XcbConnection& x) {
  std::vector<std::shared_ptr<CaptureDisplay>> out;
  xcb_connection_t* c = x.get();
  Reply<xcb_randr_query_version_reply_t> version(
      xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
  if (version && (version->major_version > 1 || version->minor_version >= 5)) {
    Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x.root(), 1), nullptr));
    if (monitors) {
      auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get());
      for (; it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        auto d = std::make_shared<CaptureDisplay>();
        int outputs = xcb_randr_monitor_info_outputs_length(m);
        std::optional<xcb_randr_output_t> output;
        if (outputs > 0) output = xcb_randr_monitor_info_outputs(m)[0];
        d->displayID = output ? *output : m->name;
        d->frame = Rect{double(m->x), double(m->y), double(m->width), double(m->height)};
        d->pixelWidth = m->width;
        d->pixelHeight = m->height;
        d->isPrimary = m->primary != 0;
        if (output) d->name = outputName(c, *output);
        if (d->name.empty()) d->name = atomName(c, m->name);
        d->uuid = uuidOf(x, output, d->name);
        out.push_back(std::move(d));
      }
    }
  }
  if (out.empty() && version) {
    Reply<xcb_randr_get_screen_resources_current_reply_t> res(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, x.root()), nullptr));
    Reply<xcb_randr_get_output_primary_reply_t> primary(
        xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, x.root()), nullptr));
    if (res) {
      xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
      int n = xcb_randr_get_screen_resources_current_outputs_length(res.get());
      for (int i = 0; i < n; ++i) {
        Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], res->config_timestamp), nullptr));
        if (!info || info->crtc == XCB_NONE || info->connection != XCB_RANDR_CONNECTION_CONNECTED)
          continue;
        Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
            c, xcb_randr_get_crtc_info(c, info->crtc, res->config_timestamp), nullptr));
        if (!crtc || crtc->width == 0 || crtc->height == 0) continue;
        auto d = std::make_shared<CaptureDisplay>();
        d->displayID = outputs[i];
        d->frame =
            Rect{double(crtc->x), double(crtc->y), double(crtc->width), double(crtc->height)};
        d->pixelWidth = crtc->width;
        d->pixelHeight = crtc->height;
        d->isPrimary = primary && primary->output == outputs[i];
        d->name = outputName(*info);
        d->uuid = uuidOf(x, outputs[i], d->name);
        out.push_back(std::move(d));
      }
    }
  }
  if (out.empty()) {
    auto d = std::make_shared<CaptureDisplay>();
    d->displayID = 1;
    d->frame =
        Rect{0, 0, double(x.screen()->width_in_pixels), double(x.screen()->height_in_pixels)};
    d->pixelWidth = x.screen()->width_in_pixels;
    d->pixelHeight = x.screen()->height_in_pixels;
    d->isPrimary = true;
    d->name = "Display";
    d->uuid = d->name;
    out.push_back(std::move(d));
  }
  if (std::none_of(out.begin(), out.end(), [](const auto& d) { return d->isPrimary; })) {
    out.front()->isPrimary = true;
  }
  std::stable_partition(out.begin(), out.end(), [](const auto& d) { return d->isPrimary; });
  // The desktop's panels stand outside its work area.
  const auto area = cardinals(c, x.root(), x.atom("_NET_WORKAREA"), 4, XCB_ATOM_CARDINAL);
  for (auto& d : out) {
    d->visibleFrame = d->frame;
    if (area.size() < 4) continue;
    const Rect work{double(area[0]), double(area[1]), double(area[2]), double(area[3])};
    if (const auto inside = d->frame.intersection(work)) d->visibleFrame = *inside;
  }
  return out;
}

std::string X11Desktop::uuidFromEDID(const std::string& edid) {
  const std::uint64_t high = fnv1a(edid, 0xCBF29CE484222325ull);
  const std::uint64_t low = fnv1a(edid, 0x84222325CBF29CE4ull);
  return uuidText(high, low, /*upper=*/true);
}

std::vector<TopLevel> X11Desktop::topLevels(XcbConnection& x) {
  std::vector<TopLevel> out;
  xcb_connection_t* c = x.get();
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr));
  if (!tree) return out;
  xcb_window_t* kids = xcb_query_tree_children(tree.get());
  int n = xcb_query_tree_children_length(tree.get());
  // Ask for every window's attributes and geometry before reading any answer.
  std::vector<xcb_get_window_attributes_cookie_t> attrCookies(n);
  std::vector<xcb_get_geometry_cookie_t> geoCookies(n);
  for (int i = 0; i < n; ++i) {
    attrCookies[i] = xcb_get_window_attributes(c, kids[i]);
    geoCookies[i] = xcb_get_geometry(c, kids[i]);
  }
  for (int i = 0; i < n; ++i) {
    Reply<xcb_get_window_attributes_reply_t> attr(
        xcb_get_window_attributes_reply(c, attrCookies[i], nullptr));
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, geoCookies[i], nullptr));
    if (!attr || !geo) continue;
    TopLevel t;
    t.frame = kids[i];
    t.viewable = attr->map_state == XCB_MAP_STATE_VIEWABLE;
    t.overrideRedirect = attr->override_redirect != 0;
    t.inputOutput = attr->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    t.rect = Rect{double(geo->x), double(geo->y), double(geo->width + 2 * geo->border_width),
                  double(geo->height + 2 * geo->border_width)};
    out.push_back(t);
  }
  return out;
}

bool X11Desktop::isManaged(XcbConnection& x) {
  const auto check = x.cardinals(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"));
  if (check.empty()) return false;
  // A manager that died leaves its property behind; the child must point to itself.
  const auto self = x.cardinals(check.front(), x.atom("_NET_SUPPORTING_WM_CHECK"));
  return !self.empty() && self.front() == check.front();
}

std::shared_ptr<CaptureWindow> X11Desktop::describe(
    XcbConnection& x, const TopLevel& t, bool managed,
    std::map<std::string, std::shared_ptr<CaptureApplication>>& apps) {
  // Hidden popups (menus, tool tips) of other programs are nothing to record.
  if (!t.inputOutput || (t.overrideRedirect && !t.viewable)) return nullptr;
  xcb_window_t client = findClient(x, t.frame, kClientSearchDepth);
  if (client == XCB_WINDOW_NONE) {
    // Windows a manager does not manage: menus and other override-redirect
    // popups, and every window of a session without a manager.
    if (!t.overrideRedirect && managed) return nullptr;
    client = t.frame;
  }
  auto w = std::make_shared<CaptureWindow>();
  w->windowID = client;
  w->frame = t.rect;
  w->isOnScreen = t.viewable;
  w->title = titleOf(x, client);
  w->role = roleOf(x, client, t.overrideRedirect);
  w->decoratedFrame = decoratedFrameOf(x, client);
  const auto states = x.cardinals(client, x.atom("_NET_WM_STATE"));
  const auto hasState = [&](const char* state) {
    return std::find(states.begin(), states.end(), x.atom(state)) != states.end();
  };
  w->isMinimised = hasState("_NET_WM_STATE_HIDDEN");
  w->isKeptAbove = hasState("_NET_WM_STATE_ABOVE");
  if (const auto opacity = x.cardinals(client, x.atom("_NET_WM_WINDOW_OPACITY"));
      !opacity.empty()) {
    w->opacity = static_cast<double>(opacity.front()) / 0xFFFFFFFFu;
  }
  // Whose window it is, is the X server's word: any client may write our
  // pid into _NET_WM_PID to be left out of our recordings. The property
  // speaks only for clients the server cannot place (remote ones, or no
  // X-Resource), and never for this process.
  std::optional<pid_t> pid = localClientPid(x.get(), client);
  if (!pid) {
    const auto pidProperty = x.cardinals(client, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pidProperty.empty() && pidProperty.front() > 0 &&
        static_cast<pid_t>(pidProperty.front()) != ::getpid()) {
      pid = static_cast<pid_t>(pidProperty.front());
    }
  }
  auto wmClass = x.property(client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  std::string instance, klass;
  if (wmClass) {
    std::string raw(wmClass->begin(), wmClass->end());
    auto nul = raw.find('\0');
    instance = raw.substr(0, nul);
    if (nul != std::string::npos) klass = raw.substr(nul + 1, raw.find('\0', nul + 1) - nul - 1);
  }
  if (pid || !klass.empty()) {
    const pid_t p = pid.value_or(0);
    auto& app = apps[std::to_string(p) + "/" + klass];
    if (!app) {
      app = std::make_shared<CaptureApplication>();
      app->processID = p;
      app->bundleIdentifier = klass;
      app->applicationName = p > 0 ? commOf(p) : std::string();
      if (app->applicationName.empty()) app->applicationName = instance;
    }
    w->owningApplication = app;
  }
  return w;
}

xcb_window_t X11Desktop::topLevelOf(XcbConnection& x, xcb_window_t window) {
  xcb_window_t current = window;
  for (int depth = 0; depth < 16; ++depth) {
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), current), nullptr));
    if (!tree) return XCB_WINDOW_NONE;
    if (tree->parent == x.root() || tree->parent == XCB_WINDOW_NONE) return current;
    current = tree->parent;
  }
  return XCB_WINDOW_NONE;
}

ShareableContent X11Desktop::content(XcbConnection& x, bool excludingDesktopWindows,
                                     bool onScreenWindowsOnly) {
  ShareableContent content;
  content.displays = displays(x);
  const bool managed = isManaged(x);
  content.windowManagerRuns = managed;
  std::map<std::string, std::shared_ptr<CaptureApplication>> apps;
  auto levels = topLevels(x);
  // Front to back.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if (onScreenWindowsOnly && !it->viewable) continue;
    auto w = describe(x, *it, managed, apps);
    if (!w) continue;
    if (excludingDesktopWindows &&
        (w->role == CaptureWindow::Role::desktop || w->role == CaptureWindow::Role::dock)) {
      continue;
    }
    if (w->owningApplication && std::find(content.applications.begin(), content.applications.end(),
                                          w->owningApplication) == content.applications.end()) {
      content.applications.push_back(w->owningApplication);
    }
    content.windows.push_back(std::move(w));
  }
  return content;
}

}  // namespace quendix::x11
