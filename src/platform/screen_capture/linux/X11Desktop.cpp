#include "platform/screen_capture/linux/X11Desktop.h"

#include <xcb/randr.h>

#include <algorithm>
#include <fstream>
#include <map>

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
    if (t == x.atom("_NET_WM_WINDOW_TYPE_NORMAL") || t == x.atom("_NET_WM_WINDOW_TYPE_DIALOG") ||
        t == x.atom("_NET_WM_WINDOW_TYPE_UTILITY") || t == x.atom("_NET_WM_WINDOW_TYPE_TOOLBAR") ||
        t == x.atom("_NET_WM_WINDOW_TYPE_SPLASH")) {
      return CaptureWindow::Role::normal;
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
        d->displayID = outputs > 0 ? xcb_randr_monitor_info_outputs(m)[0] : m->name;
        d->frame = Rect{double(m->x), double(m->y), double(m->width), double(m->height)};
        d->pixelWidth = m->width;
        d->pixelHeight = m->height;
        d->isPrimary = m->primary != 0;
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
    out.push_back(std::move(d));
  }
  if (std::none_of(out.begin(), out.end(), [](const auto& d) { return d->isPrimary; })) {
    out.front()->isPrimary = true;
  }
  std::stable_partition(out.begin(), out.end(), [](const auto& d) { return d->isPrimary; });
  return out;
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
  return x.property(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK")).has_value();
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
  auto pid = x.cardinals(client, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
  auto wmClass = x.property(client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
  std::string instance, klass;
  if (wmClass) {
    std::string raw(wmClass->begin(), wmClass->end());
    auto nul = raw.find('\0');
    instance = raw.substr(0, nul);
    if (nul != std::string::npos) klass = raw.substr(nul + 1, raw.find('\0', nul + 1) - nul - 1);
  }
  if (!pid.empty() || !klass.empty()) {
    pid_t p = pid.empty() ? 0 : static_cast<pid_t>(pid[0]);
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
  bool managed = isManaged(x);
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
