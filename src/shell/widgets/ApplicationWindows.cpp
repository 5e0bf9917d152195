#include "shell/widgets/ApplicationWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "design/panels/widgets/X11Window.h"

namespace quendix {

namespace {

bool isPanelType(Qt::WindowType type) {
  switch (type) {
    case Qt::Tool:
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Drawer:
    case Qt::Sheet:
      return true;
    default:
      return false;
  }
}

// The typed character in lower case, as the menu's keys are written.
std::string keyCharacter(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, char('a' + (key - Qt::Key_A)));
  if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return std::string(1, char(key));
  return {};
}

unsigned menuModifiers(Qt::KeyboardModifiers modifiers) {
  unsigned m = 0;
  if (modifiers & Qt::ShiftModifier) m |= MenuKeyEquivalent::shift;
  if (modifiers & Qt::ControlModifier) m |= MenuKeyEquivalent::control;
  if (modifiers & Qt::AltModifier) m |= MenuKeyEquivalent::alt;
  if (modifiers & Qt::MetaModifier) m |= MenuKeyEquivalent::super;
  return m;
}

}  // namespace

ProgramWindow programWindow(const QWidget& window) {
  ProgramWindow w;
  w.isVisible = window.isVisible() && !window.isMinimized();
  // A minimised window stays visible to Qt; a closed one keeps its minimised state.
  w.isMiniaturized = window.isVisible() && window.isMinimized();
  const Qt::WindowType type = window.windowType();
  w.isPanel = isPanelType(type);
  w.hasTitleBar = (type == Qt::Window || type == Qt::Dialog) &&
                  !window.windowFlags().testFlag(Qt::FramelessWindowHint);
  return w;
}

bool bringOrdinaryWindowsForward() {
  QWidget* front = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!isOrdinaryWindow(programWindow(*window))) continue;
    if (window->isMinimized()) window->showNormal();
    window->raise();
    if (!front || window == QApplication::activeWindow()) front = window;
  }
  if (!front) return false;
  front->raise();
  front->activateWindow();
  // Asked as a pager asks: the window manager would otherwise refuse the
  // keyboard to a program the user did not click on last.
  if (design::x11::available()) design::x11::giveFocus(static_cast<std::uint32_t>(front->winId()));
  return true;
}

MainMenuKeys::MainMenuKeys(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {
  qApp->installEventFilter(this);
}

MainMenuKeys::~MainMenuKeys() {
  if (qApp) qApp->removeEventFilter(this);
}

bool MainMenuKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !isOrdinaryWindow(programWindow(*widget->window()))) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  const auto action = mainMenuProgramAction(keyCharacter(key), menuModifiers(key.modifiers()));
  if (!action) return false;
  const std::function<void()>* handler = nullptr;
  switch (*action) {
    case MainMenuAction::about:
      handler = &actions_.about;
      break;
    case MainMenuAction::settings:
      handler = &actions_.settings.get();
      break;
    case MainMenuAction::terminate:
      handler = &actions_.terminate.get();
      break;
    case MainMenuAction::help:
      handler = &actions_.help.get();
      break;
    default:
      return false;
  }
  if (*handler) (*handler)();
  // Taken, so the key does not travel on to the window's parents.
  return true;
}

}  // namespace quendix
