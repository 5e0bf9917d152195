#include "design/panels/widgets/X11Window.h"

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "design/widgets/ApplicationScoped.h"
#include "platform/x11/XcbProperties.h"

namespace quendix::design::x11 {
namespace {

xcb_connection_t* connection() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The compositing manager's presence as XFixes reports its selection
// changing hands; asked once, then kept up to date by the event filter.
// This, ForeignFocus and StackingWatch follow the application's own X
// connection, so there is one of each for the application
// (applicationScoped), made when first asked.
class CompositorState final : public QAbstractNativeEventFilter {
 public:
  bool running() const { return running_; }

  void follow(QObject& context, std::function<void(bool)> changed) {
    followers_.push_back({&context, std::move(changed)});
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || !xfixesEvent_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != selection_) return false;
    const bool now = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                     notify->owner != XCB_NONE;
    if (now == running_) return false;
    running_ = now;
    std::erase_if(followers_, [](const Follower& f) { return !f.context; });
    for (const auto& f : followers_) {
      // Out of the event handling: followers map, grab and repaint windows.
      QMetaObject::invokeMethod(
          f.context.data(), [changed = f.changed, now] { changed(now); }, Qt::QueuedConnection);
    }
    return false;
  }

  CompositorState() {
    xcb_connection_t* c = connection();
    if (!c) return;
    selection_ = quendix::x11::internAtom(c, "_NET_WM_CM_S0");
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr),
        &std::free);
    running_ = owner && owner->owner != XCB_NONE;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return;
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr), &std::free);
    if (!version) return;
    xfixesEvent_ = xfixes->first_event;
    xcb_xfixes_select_selection_input(c, rootOf(c), selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

 private:
  struct Follower {
    QPointer<QObject> context;
    std::function<void(bool)> changed;
  };

  xcb_atom_t selection_ = XCB_ATOM_NONE;
  std::uint8_t xfixesEvent_ = 0;
  bool running_ = false;
  std::vector<Follower> followers_;
};

// The child of the root that holds `window`: the window manager's frame of
// a managed window, the window itself otherwise.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t window) {
  const xcb_window_t root = rootOf(c);
  for (int depth = 0; depth < 8; ++depth) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr),
                                       &std::free);
    if (!tree || tree->parent == root || tree->parent == XCB_NONE) return window;
    window = tree->parent;
  }
  return window;
}

// Property changes of the root reach this connection too: added to what
// the root already reports to it (Qt's own choice), never in its place.
void listenToRootProperties(xcb_connection_t* c, xcb_window_t root) {
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr), &std::free);
  const std::uint32_t mask =
      (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
}

// Which window has the keyboard, and the last one of another program that
// had it, followed through the root's _NET_ACTIVE_WINDOW.
class ForeignFocus final : public QAbstractNativeEventFilter {
 public:
  // The window that has the keyboard now; none when no window has it.
  std::optional<xcb_window_t> current() const {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    xcb_window_t window = XCB_WINDOW_NONE;
    if (hasWindowManager()) {
      const auto active = quendix::x11::cardinals(c, rootOf(c), active_, 1, XCB_ATOM_WINDOW);
      if (!active.empty()) window = active.front();
    } else {
      Reply<xcb_get_input_focus_reply_t> focus(
          xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
      if (focus) window = focus->focus;
    }
    if (window == XCB_WINDOW_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == rootOf(c))
      return std::nullopt;
    return window;
  }

  // A window of this program: one of its Qt windows, or one that names its
  // process.
  bool ours(xcb_window_t window) const {
    for (QWindow* w : QGuiApplication::allWindows())
      if (w->handle() && static_cast<xcb_window_t>(w->winId()) == window) return true;
    xcb_connection_t* c = connection();
    if (!c) return false;
    const auto pid = quendix::x11::cardinals(c, window, pid_, 1, XCB_ATOM_CARDINAL);
    return !pid.empty() && pid.front() == static_cast<std::uint32_t>(::getpid());
  }

  bool viewable(xcb_window_t window) const {
    xcb_connection_t* c = connection();
    if (!c) return false;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr),
        &std::free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  std::optional<xcb_window_t> lastForeign() const { return lastForeign_; }

  void note() {
    if (const auto window = current(); window && !ours(*window)) lastForeign_ = *window;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->atom == active_ && notify->window == root_) note();
    return false;
  }

  ForeignFocus() {
    xcb_connection_t* c = connection();
    if (!c) return;
    root_ = rootOf(c);
    active_ = quendix::x11::internAtom(c, "_NET_ACTIVE_WINDOW");
    pid_ = quendix::x11::internAtom(c, "_NET_WM_PID");
    listenToRootProperties(c, root_);
    QCoreApplication::instance()->installNativeEventFilter(this);
    note();
  }

 private:
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t active_ = XCB_ATOM_NONE;
  xcb_atom_t pid_ = XCB_ATOM_NONE;
  std::optional<xcb_window_t> lastForeign_;
};

}  // namespace

namespace {

// The root's stacking and activation, as the window manager publishes them.
class StackingWatch final : public QAbstractNativeEventFilter {
 public:
  void follow(QObject& context, std::function<void()> changed) {
    followers_.push_back({&context, std::move(changed)});
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window != root_ || (notify->atom != active_ && notify->atom != stacking_))
      return false;
    // Raising from inside the event would race the manager's own restack.
    if (!pending_) {
      pending_ = true;
      QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        pending_ = false;
        std::erase_if(followers_, [](const Follower& f) { return f.context.isNull(); });
        const auto now = followers_;
        for (const auto& follower : now)
          if (follower.context) follower.changed();
      });
    }
    return false;
  }

  StackingWatch() {
    xcb_connection_t* c = connection();
    if (!c) return;
    root_ = rootOf(c);
    active_ = quendix::x11::internAtom(c, "_NET_ACTIVE_WINDOW");
    stacking_ = quendix::x11::internAtom(c, "_NET_CLIENT_LIST_STACKING");
    listenToRootProperties(c, root_);
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

 private:
  struct Follower {
    QPointer<QObject> context;
    std::function<void()> changed;
  };

  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t active_ = XCB_ATOM_NONE;
  xcb_atom_t stacking_ = XCB_ATOM_NONE;
  bool pending_ = false;
  std::vector<Follower> followers_;
};

}  // namespace

void followStacking(QObject& context, std::function<void()> changed) {
  if (!connection() || !QCoreApplication::instance()) return;
  applicationScoped<StackingWatch>().follow(context, std::move(changed));
}

void followForeignFocus() {
  if (connection()) applicationScoped<ForeignFocus>();
}

void giveFocus(std::uint32_t window) {
  xcb_connection_t* c = connection();
  if (!c || window == XCB_WINDOW_NONE) return;
  if (hasWindowManager()) {
    // As a pager asks: the manager honours it whatever the time stamp.
    constexpr std::uint32_t fromPager = 2;
    quendix::x11::sendToRoot(c, rootOf(c), window,
                             quendix::x11::internAtom(c, "_NET_ACTIVE_WINDOW"),
                             {fromPager, XCB_CURRENT_TIME, 0});
  } else {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  }
  xcb_flush(c);
}

void returnFocus(bool fromShownWindows) {
  if (!connection()) return;
  auto& focus = applicationScoped<ForeignFocus>();
  if (const auto now = focus.current()) {
    if (!focus.ours(*now)) return;
    if (!fromShownWindows && focus.viewable(*now)) return;
  }
  const auto last = focus.lastForeign();
  if (last && focus.viewable(*last)) giveFocus(*last);
}

bool available() {
  return connection() != nullptr;
}

void makeSticky(QWidget& window) {
  xcb_connection_t* c = connection();
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t desktop = quendix::x11::internAtom(c, "_NET_WM_DESKTOP");
  const xcb_atom_t state = quendix::x11::internAtom(c, "_NET_WM_STATE");
  const xcb_atom_t sticky = quendix::x11::internAtom(c, "_NET_WM_STATE_STICKY");
  constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
  if (!window.isVisible()) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // Appended: Qt merges its own states with those already there at map.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
  } else {
    constexpr std::uint32_t add = 1, sourceApplication = 1;
    quendix::x11::sendToRoot(c, rootOf(c), id, desktop, {allDesktops, sourceApplication});
    quendix::x11::sendToRoot(c, rootOf(c), id, state, {add, sticky, 0, sourceApplication});
  }
  xcb_flush(c);
}

bool hasWindowManager() {
  xcb_connection_t* c = connection();
  if (!c) return false;
  const xcb_atom_t check = quendix::x11::internAtom(c, "_NET_SUPPORTING_WM_CHECK");
  return !quendix::x11::cardinals(c, rootOf(c), check, 1, XCB_ATOM_WINDOW).empty();
}

std::uint32_t modifierState() {
  xcb_connection_t* c = connection();
  if (!c) return 0;
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, rootOf(c)), nullptr), &std::free);
  return reply ? reply->mask & 0xFF : 0;
}

void flush() {
  if (xcb_connection_t* c = connection()) xcb_flush(c);
}

bool hasCompositor() {
  return connection() && applicationScoped<CompositorState>().running();
}

void followCompositor(QObject& context, std::function<void(bool running)> changed) {
  if (!connection()) return;
  applicationScoped<CompositorState>().follow(context, std::move(changed));
}

void resetInputShape(QWidget& window) {
  xcb_connection_t* c = connection();
  if (!c || !window.internalWinId()) return;
  xcb_xfixes_set_window_shape_region(c, static_cast<xcb_window_t>(window.winId()),
                                     XCB_SHAPE_SK_INPUT, 0, 0, XCB_NONE);
  xcb_flush(c);
}

void stackUnder(QWidget& window, QWidget* sibling) {
  xcb_connection_t* c = connection();
  if (!c || !window.internalWinId()) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  if (sibling && sibling->internalWinId()) {
    const xcb_window_t frame = topLevelOf(c, static_cast<xcb_window_t>(sibling->winId()));
    const std::uint32_t values[] = {frame, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  } else {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  xcb_flush(c);
}

class InputCatcher::Window final : public QAbstractNativeEventFilter {
 public:
  explicit Window(Events events) : events_(std::move(events)) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Window() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_connection_t* c = connection();
    if (!c) return;
    if (id_) xcb_destroy_window(c, id_);
    if (cursor_) xcb_free_cursor(c, cursor_);
    xcb_flush(c);
  }

  void show(const QRect& geometry, QWidget& above) {
    xcb_connection_t* c = connection();
    if (!c || !above.internalWinId()) return;
    if (!id_) create(c);
    above_ = topLevelOf(c, static_cast<xcb_window_t>(above.winId()));
    const std::uint32_t values[] = {static_cast<std::uint32_t>(geometry.x()),
                                    static_cast<std::uint32_t>(geometry.y()),
                                    static_cast<std::uint32_t>(geometry.width()),
                                    static_cast<std::uint32_t>(geometry.height()),
                                    above_,
                                    XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, id_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_SIBLING |
                             XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_map_window(c, id_);
    xcb_flush(c);
    shown_ = true;
  }

  void hide() {
    xcb_connection_t* c = connection();
    if (!c || !id_ || !shown_) return;
    xcb_unmap_window(c, id_);
    xcb_flush(c);
    shown_ = false;
  }

  bool isShown() const { return shown_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!id_ || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_CONFIGURE_NOTIFY: {
        // The window above was restacked (under a panel that came up, say):
        // follow it, so that the catcher never lies over what is above it.
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (shown_ && e->window == above_) {
          if (xcb_connection_t* c = connection()) {
            const std::uint32_t values[] = {above_, XCB_STACK_MODE_BELOW};
            xcb_configure_window(c, id_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                 values);
            xcb_flush(c);
          }
        }
        return false;
      }
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE: {
        // A release has the press's layout.
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (e->event != id_) return false;
        const auto& report =
            (event->response_type & 0x7F) == XCB_BUTTON_PRESS ? events_.pressed : events_.released;
        if (e->detail == XCB_BUTTON_INDEX_1 && report) report(QPoint(e->event_x, e->event_y));
        return true;
      }
      case XCB_MOTION_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (e->event != id_) return false;
        if ((e->state & XCB_BUTTON_MASK_1) && events_.dragged)
          events_.dragged(QPoint(e->event_x, e->event_y));
        return true;
      }
      default:
        return false;
    }
  }

 private:
  void create(xcb_connection_t* c) {
    // The cursor font's cross-hair (glyph 34, its mask 35), white on black.
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    cursor_ = xcb_generate_id(c);
    xcb_create_glyph_cursor(c, cursor_, font, font, 34, 35, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    xcb_close_font(c, font);
    id_ = xcb_generate_id(c);
    const std::uint32_t values[] = {
        1,  // override-redirect: no frame of a window manager's around it
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_BUTTON_1_MOTION,
        cursor_};
    xcb_create_window(c, 0, id_, rootOf(c), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
  }

  Events events_;
  xcb_window_t id_ = XCB_NONE;
  xcb_cursor_t cursor_ = XCB_NONE;
  xcb_window_t above_ = XCB_NONE;
  bool shown_ = false;
};

InputCatcher::InputCatcher(Events events) : window_(std::make_unique<Window>(std::move(events))) {}

InputCatcher::~InputCatcher() = default;

void InputCatcher::show(const QRect& geometry, QWidget& above) {
  window_->show(geometry, above);
}

void InputCatcher::hide() {
  window_->hide();
}

bool InputCatcher::isShown() const {
  return window_->isShown();
}

}  // namespace quendix::design::x11
