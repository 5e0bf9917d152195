#include "design/panels/widgets/X11Window.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/NeverDestroyed.h"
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
class CompositorState final : public QAbstractNativeEventFilter {
 public:
  static CompositorState& shared() {
    static NeverDestroyed<CompositorState> state;
    return *state;
  }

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

 private:
  struct Follower {
    QPointer<QObject> context;
    std::function<void(bool)> changed;
  };

  friend class quendix::NeverDestroyed<CompositorState>;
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

}  // namespace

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
  return connection() && CompositorState::shared().running();
}

void followCompositor(QObject& context, std::function<void(bool running)> changed) {
  if (!connection()) return;
  CompositorState::shared().follow(context, std::move(changed));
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

}  // namespace quendix::design::x11
