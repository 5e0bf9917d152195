#include "recording_hud/widgets/QtBarScreens.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "design/panels/widgets/QtPanelWindow.h"

namespace quendix::hud {

namespace {

BottomLeftOriginRect fromQt(const QRect& r) {
  return flipped(Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())},
                 design::QtPanelWindow::firstScreenHeight());
}

xcb_connection_t* connection() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return app ? app->connection() : nullptr;
}

}  // namespace

QtBarScreens::QtBarScreens(Displays displays) : displays_(std::move(displays)) {}

std::string QtBarScreens::displayUUID(const QScreen& screen) {
  std::string uuid = screen.name().toStdString();
  const auto serial = screen.serialNumber().toStdString();
  if (!serial.empty()) uuid += "/" + serial;
  return uuid;
}

std::vector<BarScreen> QtBarScreens::screens() const {
  const auto displays = displays_ ? displays_() : std::vector<CaptureDisplay>{};
  std::vector<BarScreen> out;
  auto all = QGuiApplication::screens();
  if (auto* primary = QGuiApplication::primaryScreen()) {
    all.removeAll(primary);
    all.prepend(primary);
  }
  for (const QScreen* screen : all) {
    BarScreen bar{fromQt(screen->geometry()), fromQt(screen->availableGeometry()), std::nullopt,
                  std::nullopt};
    const QRect g = screen->geometry();
    for (const auto& display : displays) {
      if (display.frame.x == g.x() && display.frame.y == g.y() &&
          display.frame.width == g.width() && display.frame.height == g.height()) {
        bar.displayId = display.displayID;
      }
    }
    if (!screen->name().isEmpty()) bar.displayUUID = displayUUID(*screen);
    out.push_back(std::move(bar));
  }
  return out;
}

Point QtBarScreens::pointerLocation() const {
  const QPoint p = QCursor::pos();
  return flippedPoint({double(p.x()), double(p.y())}, design::QtPanelWindow::firstScreenHeight());
}

bool QtBarScreens::isLeftButtonDown() const {
  auto* c = connection();
  if (!c) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
  if (!reply) return false;
  const bool down = (reply->mask & XCB_BUTTON_MASK_1) != 0;
  std::free(reply);
  return down;
}

}  // namespace quendix::hud
