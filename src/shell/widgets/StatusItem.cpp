#include "shell/widgets/StatusItem.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

#include "design/HUDContrast.h"
#include "design/Theme.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/panels/widgets/X11Window.h"
#include "design/widgets/Painting.h"
#include "shell/StatusBarMenuController.h"
#include "shell/widgets/StatusIconPainter.h"
#include "shell/widgets/StatusMenu.h"

namespace quendix {

namespace {

using P = StatusItemPresentation;

constexpr int kIconSide = 22;
constexpr int kPadding = 4;
constexpr int kScreenMargin = 4;

QColor labelColor(ColorScheme scheme) {
  return scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(0x1f, 0x1f, 0x1f);
}

// Qt names every window of the program after the program; the tests and
// tools find this one by its own instance name.
void setWindowClass(QWidget& window, const char* instance) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  const QByteArray value = QByteArray(instance) + '\0' + QByteArray("Quendix") + '\0';
  xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE,
                      static_cast<xcb_window_t>(window.winId()), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                      8, static_cast<std::uint32_t>(value.size()), value.constData());
  xcb_flush(x11->connection());
}

// The pressed look of a menu-bar button, over the item's own background.
QColor highlightColor(ColorScheme scheme) {
  return scheme == ColorScheme::dark ? QColor(255, 255, 255, 0x4d) : QColor(0, 0, 0, 0x33);
}

QString tooltip(const P& p) {
  return p.title.empty() ? QStringLiteral("Quendix") : QString::fromStdString(p.title);
}

}  // namespace

// The item's own window where no tray host runs.
class StatusItem::Window final : public QWidget {
 public:
  explicit Window(StatusItem& item)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus),
        item_(item) {
    // Over every window, a fullscreen one being recorded too, as the menu
    // bar is.
    design::QtPanelWindow::keepAboveApplications(*this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setAccessibleName(QStringLiteral("Quendix"));
    setFont(design::designFont(13, design::Theme::FontWeight::medium));
    setWindowClass(*this, kWindowTitle);
    // On every desktop, as the menu bar it stands in for.
    design::x11::makeSticky(*this);
    // Above the scrims and highlights, as the menu bar is.
    design::QtPanelWindow::joinStacking(*this, design::DSHUDPanel::statusBarLevel);
  }

  void show(const P& p, const QString& spoken, ColorScheme scheme, bool highlighted) {
    presentation_ = p;
    scheme_ = scheme;
    highlighted_ = highlighted;
    setToolTip(tooltip(p));
    setAccessibleDescription(spoken);
    const QString title = QString::fromStdString(p.title);
    const int textWidth = title.isEmpty() ? 0 : fontMetrics().horizontalAdvance(title) + kPadding;
    setFixedSize(kPadding + kIconSide + textWidth + kPadding, kIconSide + 2 * kPadding);
    place();
    update();
  }

  // The pulse changes the dot alone.
  void updateIcon() { update(iconRect()); }

  // Keeps the top-right corner where it belongs as the width changes.
  void place() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move(area.right() + 1 - kScreenMargin - width(), area.top() + kScreenMargin);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(
        rect(), scheme_ == ColorScheme::dark ? QColor(0x26, 0x26, 0x26) : QColor(0xf4, 0xf4, 0xf5));
    if (highlighted_) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(highlightColor(scheme_));
      painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
    const QColor label = labelColor(scheme_);
    paintStatusIcon(painter, QRectF(iconRect()), presentation_, label, scheme_,
                    item_.pulseOpacity());
    // Laying out the title costs more than the dot: not when only the dot
    // is redrawn.
    const QRect titleRect(kPadding + kIconSide + kPadding, 0, width(), height());
    if (!presentation_.title.empty() && event->rect().intersects(titleRect)) {
      painter.setPen(
          presentation_.titleColor == P::TitleColor::warning ? statusWarningColor(scheme_) : label);
      painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(presentation_.title));
    }
  }
  // The item acts when the button comes up, as a menu-bar button does.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!rect().contains(event->position().toPoint())) return;
    const bool secondary =
        event->button() != Qt::LeftButton || event->modifiers().testFlag(Qt::ControlModifier);
    item_.click(secondary);
  }

 private:
  static QRect iconRect() { return QRect(kPadding, kPadding, kIconSide, kIconSide); }

  StatusItem& item_;
  P presentation_;
  ColorScheme scheme_ = ColorScheme::dark;
  bool highlighted_ = false;
};

StatusItem::StatusItem(StatusBarMenuController& controller, Host host, QObject* parent)
    : QObject(parent), controller_(controller), host_(host) {
  menu_ = std::make_unique<StatusMenu>(controller_);
}

StatusItem::~StatusItem() {
  delete trayHostCheck_.data();
  subscriptions_.clear();
  reduceMotionSubscription_ = {};
  delete pulse_.data();
  delete tray_.data();
  delete window_.data();
}

void StatusItem::install() {
  if (installed_) return;
  installed_ = true;
  makeHost(host_ == Host::automatic && QSystemTrayIcon::isSystemTrayAvailable());
  controller_.resetSpokenValue();
  controller_.install();
  subscriptions_.push_back(
      controller_.presentation.subscribeToChanges([this](const P&) { apply(); }));
  subscriptions_.push_back(
      controller_.spokenValue.subscribeToChanges([this](const std::string&) { apply(); }));
  controller_.refresh();
  apply();
  if (tray_) tray_->show();
  if (window_) window_->QWidget::show();
  if (host_ != Host::automatic) return;
  // Qt tells of no tray host coming or going; its answer to the question
  // follows the tray's selection owner, so it is asked again and again.
  trayHostCheck_ = new QTimer(this);
  connect(trayHostCheck_, &QTimer::timeout, this, [this] { followTrayHost(); });
  trayHostCheck_->start(kTrayHostCheckMs);
}

void StatusItem::makeHost(bool tray) {
  if (tray) {
    tray_ = new QSystemTrayIcon(this);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              switch (reason) {
                // The second press of two quick ones comes only as a double
                // click; it is a click of its own, as it is on the window.
                case QSystemTrayIcon::Trigger:
                case QSystemTrayIcon::DoubleClick:
                  // The modifiers of the click itself, not of the keyboard now.
                  click(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
                  break;
                case QSystemTrayIcon::Context:
                case QSystemTrayIcon::MiddleClick:
                  click(true);
                  break;
                case QSystemTrayIcon::Unknown:
                  break;
              }
            });
  } else {
    window_ = new Window(*this);
  }
}

void StatusItem::followTrayHost() {
  const bool available = QSystemTrayIcon::isSystemTrayAvailable();
  if (available == (tray_ != nullptr)) return;
  // The open menu hangs under the host that goes.
  menu_->hide();
  delete tray_.data();
  delete window_.data();
  makeHost(available);
  pulseStep_ = -1;
  controller_.resetSpokenValue();
  controller_.refresh();
  apply();
  if (tray_) tray_->show();
  if (window_) design::QtPanelWindow::orderJoinedFront(*window_);
}

void StatusItem::remove() {
  delete trayHostCheck_.data();
  subscriptions_.clear();
  reduceMotionSubscription_ = {};
  menu_->hide();
  setPulsing(false);
  if (tray_) tray_->hide();
  delete tray_.data();
  delete window_.data();
}

void StatusItem::apply() {
  const P p = controller_.presentation.value();
  const QString spoken = QString::fromStdString(controller_.spokenValue.value());
  // The pulse starts again only when the dot changes, not every second.
  const bool pulse = p.dot == P::Dot::live && !(reduceMotion_ && reduceMotion_->isOn());
  if (pulse != isPulsing()) setPulsing(pulse);
  if (tray_) {
    setTrayIcon(p);
    tray_->setToolTip(tooltip(p));
  }
  if (window_) window_->show(p, spoken, scheme_, highlighted_);
}

void StatusItem::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  if (installed_) apply();
}

// Opacity 1 to 0.35 and back, a second each way, for as long as it runs.
void StatusItem::setPulsing(bool on) {
  delete pulse_.data();
  pulseStep_ = -1;
  if (!on) return;
  pulse_ = new QVariantAnimation(this);
  pulse_->setDuration(2000);
  pulse_->setKeyValueAt(0, 1.0);
  pulse_->setKeyValueAt(0.5, 0.35);
  pulse_->setKeyValueAt(1, 1.0);
  pulse_->setEasingCurve(QEasingCurve::InOutSine);
  pulse_->setLoopCount(-1);
  connect(pulse_, &QVariantAnimation::valueChanged, this, [this] { pulsed(); });
  pulse_->start();
}

// The animation ticks at the display's rate; the dot is drawn again only
// when its opacity has moved by a twentieth, which looks the same and spares
// the window a repaint at every tick of a recording.
void StatusItem::pulsed() {
  const int step = static_cast<int>(std::lround(pulseOpacity() * 20));
  if (step == pulseStep_) return;
  pulseStep_ = step;
  if (window_) window_->updateIcon();
  if (tray_) setTrayIcon(controller_.presentation.value());
}

bool StatusItem::isPulsing() const {
  return pulse_ != nullptr;
}

double StatusItem::pulseOpacity() const {
  return pulse_ ? pulse_->currentValue().toDouble() : 1.0;
}

void StatusItem::setTrayIcon(const P& p) {
  QIcon icon;
  for (int side : {kIconSide, 2 * kIconSide}) {
    QPixmap pixmap = statusIconPixmap(p, side, labelColor(scheme_), scheme_, 1, pulseOpacity());
    if (highlighted_) {
      // The tray host draws the icon alone: the pressed look goes under it.
      QPixmap pressed(pixmap.size());
      pressed.setDevicePixelRatio(pixmap.devicePixelRatio());
      pressed.fill(Qt::transparent);
      QPainter painter(&pressed);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(highlightColor(scheme_));
      const QRectF area(QPointF(0, 0), QSizeF(pixmap.size()) / pixmap.devicePixelRatio());
      painter.drawRoundedRect(area, area.width() / 5, area.height() / 5);
      painter.drawPixmap(0, 0, pixmap);
      painter.end();
      pixmap = pressed;
    }
    icon.addPixmap(pixmap);
  }
  tray_->setIcon(icon);
}

void StatusItem::setColorScheme(ColorScheme scheme) {
  scheme_ = scheme;
  if (installed_) apply();
}

void StatusItem::setReduceMotion(design::ReduceMotion& reduceMotion) {
  reduceMotion_ = &reduceMotion;
  reduceMotionSubscription_ = reduceMotion.subscribe([this](bool) {
    if (installed_) apply();
  });
  if (installed_) apply();
}

std::optional<Rect> StatusItem::anchor() const {
  if (window_) {
    const QRect frame = window_->frameGeometry();
    return Rect{double(frame.x()), double(frame.y()), double(frame.width()),
                double(frame.height())};
  }
  if (tray_) {
    const QRect g = tray_->geometry();
    if (!g.isEmpty())
      return Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
  }
  return std::nullopt;
}

std::optional<BottomLeftOriginRect> StatusItem::anchorFrame() const {
  const auto frame = anchor();
  if (!frame) return std::nullopt;
  return flipped(*frame, design::QtPanelWindow::firstScreenHeight());
}

void StatusItem::click(bool secondary) {
  if (controller_.click(secondary)) showMenu();
}

void StatusItem::showMenu() {
  if (!installed_ || (!tray_ && !window_)) return;
  const auto where = anchor();
  menu_->popup(where ? QPoint(static_cast<int>(where->x), static_cast<int>(where->maxY()))
                     : QCursor::pos());
}

StatusMenu* StatusItem::menu() const {
  return menu_.get();
}
QWidget* StatusItem::fallbackWindow() const {
  return window_.data();
}
QSystemTrayIcon* StatusItem::trayIcon() const {
  return tray_.data();
}

bool StatusItem::shows(const QWidget* window) const {
  if (window == nullptr) return false;
  if (window == window_.data()) return true;
  // Qt keeps the icon's window to itself: it is the top-level one of ours
  // that covers the icon's place in the tray.
  if (!tray_ || !window->isWindow()) return false;
  const QRect icon = tray_->geometry();
  return !icon.isEmpty() && QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) == icon;
}

}  // namespace quendix
