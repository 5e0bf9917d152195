#include "design/panels/widgets/QtStandardWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "design/Theme.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/panels/widgets/X11Window.h"
#include "design/widgets/ApplicationScoped.h"
#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"

namespace quendix::design {
namespace {

BottomLeftOriginRect fromQt(const QRect& r) {
  return flipped(Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())},
                 QtPanelWindow::firstScreenHeight());
}

ScreenInfo info(const QScreen& screen) {
  return {fromQt(screen.geometry()), fromQt(screen.availableGeometry())};
}

int whole(double v) {
  return static_cast<int>(std::lround(v));
}

bool isTextField(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

}  // namespace

std::vector<ScreenInfo> QtScreens::screens() const {
  std::vector<ScreenInfo> out;
  for (const QScreen* s : QGuiApplication::screens()) out.push_back(info(*s));
  return out;
}

Point QtScreens::pointerLocation() const {
  const QPoint p = QCursor::pos();
  return flippedPoint({double(p.x()), double(p.y())}, QtPanelWindow::firstScreenHeight());
}

std::optional<ScreenInfo> QtScreens::keyWindowScreen() const {
  const QWidget* active = QApplication::activeWindow();
  if (!active || !active->screen()) return std::nullopt;
  return info(*active->screen());
}

std::optional<ScreenInfo> QtScreens::mainScreen() const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return std::nullopt;
  return info(*primary);
}

// The top-level: reports moves and resizes, and hands Ctrl+W and Ctrl+M of
// any of its widgets to the window's logic before the widgets see them.
class QtStandardWindowHost::Widget final : public QWidget {
 public:
  Widget() : QWidget(nullptr, Qt::Window) { qApp->installEventFilter(this); }

  std::function<void()> frameChanged;
  std::function<bool(unsigned, char32_t)> keyHandler;
  bool focusWithoutTextField = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !keyHandler) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != this) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_W && key->key() != Qt::Key_M) return false;
    unsigned modifiers = 0;
    const Qt::KeyboardModifiers held = key->modifiers();
    if (held & Qt::ControlModifier) modifiers |= DSStandardWindow::control;
    if (held & Qt::ShiftModifier) modifiers |= DSStandardWindow::shift;
    if (held & Qt::AltModifier) modifiers |= DSStandardWindow::alt;
    if (held & Qt::MetaModifier) modifiers |= DSStandardWindow::super;
    // Qt leaves Caps Lock out of its modifiers; X reports it as LockMask.
    constexpr quint32 lockMask = 2;
    if (x11::available() && (key->nativeModifiers() & lockMask))
      modifiers |= DSStandardWindow::capsLock;
    return keyHandler(modifiers, key->key() == Qt::Key_W ? U'w' : U'm');
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    if (frameChanged) frameChanged();
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (frameChanged) frameChanged();
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    if (!focusWithoutTextField) return;
    // Focus on the window itself: when it becomes active Qt would otherwise
    // hand the focus to its first field.
    leaveTextFields();
    setFocus(Qt::OtherFocusReason);
    DispatchQueue::main().async([self = QPointer<Widget>(this)] {
      if (self) self->leaveTextFields();
    });
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !isActiveWindow() || !focusWithoutTextField)
      return;
    focusWithoutTextField = false;
    leaveTextFields();
  }

 private:
  void leaveTextFields() {
    if (QWidget* focused = focusWidget(); focused && isTextField(focused))
      setFocus(Qt::OtherFocusReason);
  }
};

QtStandardWindowHost::QtStandardWindowHost(const DSStandardWindow::Options& options,
                                           QWidget* content)
    : resizable_(options.resizable) {
  widget_ = new Widget;
  Qt::WindowFlags flags =
      Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
  if (options.resizable) flags |= Qt::WindowMaximizeButtonHint;
  widget_->setWindowFlags(flags);
  widget_->setWindowTitle(QString::fromStdString(options.title));
  widget_->setAttribute(Qt::WA_DeleteOnClose, false);
  widget_->setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(widget_);
  layout->setContentsMargins(0, 0, 0, 0);
  if (options.hudChrome) {
    if (content) layout->addWidget(content);
  } else {
    // Short content stays at the top; long content scrolls.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    if (content) scroll->setWidget(content);
    layout->addWidget(scroll);
  }
  widget_->resize(whole(options.size.width), whole(options.size.height));
}

QtStandardWindowHost::~QtStandardWindowHost() {
  if (widget_) delete widget_.data();
}

QWidget* QtStandardWindowHost::widget() const {
  return widget_.data();
}

namespace {

struct LastFrameMargins {
  QMargins margins;
};

}  // namespace

QMargins QtStandardWindowHost::frameMargins() const {
  // The window manager's borders are known once a window has been framed;
  // until then this window's are taken to be those of the last one framed
  // (the manager frames the application's windows alike).
  QMargins& lastKnown = applicationScoped<LastFrameMargins>().margins;
  if (!widget_) return lastKnown;
  const QRect outer = widget_->frameGeometry();
  const QRect inner = widget_->geometry();
  if (!widget_->isVisible() || outer == inner) return lastKnown;
  lastKnown = {inner.left() - outer.left(), inner.top() - outer.top(),
               outer.right() - inner.right(), outer.bottom() - inner.bottom()};
  return lastKnown;
}

BottomLeftOriginRect QtStandardWindowHost::frame() const {
  if (!widget_) return {};
  return fromQt(widget_->geometry().marginsAdded(frameMargins()));
}

void QtStandardWindowHost::setFrame(const BottomLeftOriginRect& frame) {
  if (!widget_) return;
  const Rect r = flipped(frame, QtPanelWindow::firstScreenHeight());
  const QMargins m = frameMargins();
  const Size content = contentSizeFor(frame.size());
  const QSize size(whole(content.width), whole(content.height));
  if (!resizable_) widget_->setFixedSize(size);
  // The client's geometry: how a top-level's move() counts the frame differs
  // between shown and hidden windows under X11.
  widget_->setGeometry(QRect(QPoint(whole(r.x) + m.left(), whole(r.y) + m.top()), size));
}

void QtStandardWindowHost::center() {
  if (!widget_) return;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect g = widget_->frameGeometry();
    g.moveCenter(screen->availableGeometry().center());
    widget_->move(g.topLeft());
  }
}

Size QtStandardWindowHost::frameSizeFor(Size contentSize) const {
  const QMargins m = frameMargins();
  return {contentSize.width + m.left() + m.right(), contentSize.height + m.top() + m.bottom()};
}

Size QtStandardWindowHost::contentSizeFor(Size frameSize) const {
  const QMargins m = frameMargins();
  return {frameSize.width - m.left() - m.right(), frameSize.height - m.top() - m.bottom()};
}

void QtStandardWindowHost::setMinContentSize(Size size) {
  if (widget_ && resizable_) widget_->setMinimumSize(whole(size.width), whole(size.height));
}

Size QtStandardWindowHost::minContentSize() const {
  if (!widget_) return {};
  const QSize s = widget_->minimumSize();
  return {double(s.width()), double(s.height())};
}

bool QtStandardWindowHost::isVisible() const {
  return widget_ && widget_->isVisible() && !widget_->isMinimized();
}

bool QtStandardWindowHost::isMiniaturized() const {
  return widget_ && widget_->isMinimized();
}

void QtStandardWindowHost::makeKeyAndOrderFront() {
  if (!widget_) return;
  if (widget_->isMinimized())
    widget_->showNormal();
  else
    widget_->show();
  widget_->raise();
  widget_->activateWindow();
}

void QtStandardWindowHost::close() {
  if (widget_) widget_->close();
}

void QtStandardWindowHost::miniaturize() {
  if (widget_) widget_->showMinimized();
}

void QtStandardWindowHost::focusContentWithoutTextField() {
  if (widget_) widget_->focusWithoutTextField = true;
}

void QtStandardWindowHost::setBackground(Color color) {
  if (!widget_) return;
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::Window,
                   QColor(color.red, color.green, color.blue, whole(color.alpha * 255)));
  widget_->setPalette(palette);
}

void QtStandardWindowHost::setColorScheme(std::optional<ColorScheme> scheme) {
  // Qt 6.4 has no per-window colour scheme; the HUD content draws from the
  // palette, which already carries the scheme.
  colorScheme_ = scheme;
}

void QtStandardWindowHost::setFrameChangeHandler(std::function<void()> handler) {
  if (widget_) widget_->frameChanged = std::move(handler);
}

void QtStandardWindowHost::followBackground(std::shared_ptr<AppearanceSource> appearance) {
  appearance_ = std::move(appearance);
  setBackground(Theme::color(Theme::ColorToken::background, appearance_->colorScheme()));
  // Scheme changes arrive on the source's thread; the widget is main's.
  appearanceObservation_ =
      appearance_->onChange([this, widget = QPointer<QWidget>(widget_.data())] {
        DispatchQueue::main().async([this, widget] {
          if (widget)
            setBackground(Theme::color(Theme::ColorToken::background, appearance_->colorScheme()));
        });
      });
}

void QtStandardWindowHost::followTheme(HUDWindowTheme& theme) {
  const auto apply = [this](const HUDPalette& palette) {
    if (!widget_) return;
    const QColor fg(palette.fg.red, palette.fg.green, palette.fg.blue,
                    whole(palette.fg.alpha * 255));
    QPalette colours = widget_->palette();
    colours.setColor(QPalette::WindowText, fg);
    colours.setColor(QPalette::Text, fg);
    widget_->setPalette(colours);
  };
  apply(theme.palette());
  themeObservation_ = theme.subscribe(apply);
}

void QtStandardWindowHost::setKeyHandler(std::function<bool(unsigned, char32_t)> handler) {
  if (widget_) widget_->keyHandler = std::move(handler);
}

std::shared_ptr<DSStandardWindow> makeStandardWindow(const DSStandardWindow::Options& options,
                                                     const std::function<QWidget*()>& content,
                                                     std::shared_ptr<AppearanceSource> appearance,
                                                     UserDefaults* defaults,
                                                     HUDContrast* contrast) {
  if (!appearance) throw std::invalid_argument("a standard window is made without an appearance");
  if (!defaults) throw std::invalid_argument("a standard window is made without the settings");
  auto host = std::make_shared<QtStandardWindowHost>(options, content ? content() : nullptr);
  if (!options.hudChrome) host->followBackground(appearance);
  auto window = DSStandardWindow::make(
      options, host,
      {host->screens(), *defaults, std::move(appearance), options.hudChrome ? contrast : nullptr});
  if (HUDWindowTheme* theme = window->hudTheme()) host->followTheme(*theme);
  host->setKeyHandler([weak = std::weak_ptr<DSStandardWindow>(window)](unsigned m, char32_t k) {
    auto w = weak.lock();
    return w && w->performKeyEquivalent(m, k);
  });
  return window;
}

QWidget* standardWindowWidget(DSStandardWindow& window) {
  return static_cast<QtStandardWindowHost&>(window.host()).widget();
}

}  // namespace quendix::design
