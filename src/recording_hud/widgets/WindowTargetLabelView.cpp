#include "recording_hud/widgets/WindowTargetLabelView.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <stdexcept>

#include "design/panels/DSHUDPanel.h"
#include "design/panels/HUDPanelSupport.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/widgets/AppIcon.h"
#include "design/widgets/Painting.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Task.h"
#include "launcher/CaptureWindowListSource.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "platform/windows/WindowServer.h"
#include "recording_hud/widgets/WindowHighlightView.h"
#include "window_sizing/WindowResizer.h"

namespace quendix::hud {

namespace {

constexpr double kHeight = 34;
constexpr double kSpacing = 8;
constexpr double kLeading = 8;
constexpr double kTrailing = 4;
constexpr double kIconSide = 20;
constexpr double kTitleMaxWidth = 260;
constexpr double kButtonHeight = 26;

QFont labelFont(design::Theme::FontWeight weight) {
  return design::designFont(13, weight);
}

QImage iconImage(const launcher::AppIcon& icon) {
  if (!icon || icon->width <= 0 || icon->height <= 0 ||
      icon->argb.size() < static_cast<std::size_t>(icon->width) * icon->height) {
    return {};
  }
  QImage image(icon->width, icon->height, QImage::Format_ARGB32);
  for (int y = 0; y < icon->height; ++y) {
    std::copy_n(icon->argb.data() + static_cast<std::size_t>(y) * icon->width, icon->width,
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  }
  return image;
}

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

// The ghost Resize button: "Resize" and a down chevron, never focused, so
// the label's panel stays without the keyboard.
class ResizeButton final : public QAbstractButton {
 public:
  ResizeButton(design::HUDTheme& theme, QWidget* parent) : QAbstractButton(parent), theme_(theme) {
    setObjectName("windowTargetResize");
    setText(QStringLiteral("Resize"));
    setAccessibleName(QStringLiteral("Resize window"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = theme_.palette();
    if (underMouse() || isDown()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(design::toQColor(palette.hover));
      painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const QColor fg = design::toQColor(palette.fg);
    painter.setPen(fg);
    painter.setFont(labelFont(design::Theme::FontWeight::medium));
    const QRectF label = QRectF(rect()).adjusted(8, 0, -(4 + 14 + 6), 0);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    const QRectF glyph(label.right() + 4, height() / 2.0 - 7, 14, 14);
    design::paintGlyph(painter, design::HUDIcon::chevronDown, glyph, 2, fg);
  }

 private:
  design::HUDTheme& theme_;
};

}  // namespace

WindowTargetLabelView::WindowTargetLabelView(WindowTargetLabelModel& model, design::HUDTheme& theme,
                                             QWidget* parent)
    : QWidget(parent), model_(model), theme_(theme) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* icon = new design::HUDAppIcon(QImage(), QString(), kIconSide, 5, this);
  icon->setObjectName("windowTargetIcon");
  auto* button = new ResizeButton(theme_, this);
  QObject::connect(button, &QAbstractButton::clicked, this, [this] { openResizeMenu(); });
  const auto changed = [this](const auto&) { modelChanged(); };
  subscriptions_.push_back(model_.icon.subscribe(changed));
  subscriptions_.push_back(model_.appName.subscribe(changed));
  subscriptions_.push_back(model_.title.subscribe(changed));
  subscriptions_.push_back(model_.sizeText.subscribe(changed));
  subscriptions_.push_back(theme_.subscribe([this](const auto&) { update(); }));
}

void WindowTargetLabelView::modelChanged() {
  if (auto* icon = findChild<design::HUDAppIcon*>("windowTargetIcon")) {
    // The tile's letter follows the name, so the icon widget is rebuilt.
    delete icon;
  }
  auto* icon = new design::HUDAppIcon(iconImage(model_.icon.value()), q(model_.appName.value()),
                                      kIconSide, 5, this);
  icon->setObjectName("windowTargetIcon");
  const auto l = layout();
  icon->setGeometry(l.icon.toAlignedRect());
  icon->show();
  if (auto* button = findChild<QAbstractButton*>("windowTargetResize")) {
    button->setGeometry(l.button.toAlignedRect());
  }
  setAccessibleName(q(windowTargetLabelSpokenText(model_.appName.value(), model_.title.value(),
                                                  model_.sizeText.value())));
  setFixedSize(sizeHint());
  updateGeometry();
  update();
}

WindowTargetLabelView::Layout WindowTargetLabelView::layout() const {
  Layout l;
  double x = kLeading;
  const double mid = kHeight / 2;
  l.icon = QRectF(x, mid - kIconSide / 2, kIconSide, kIconSide);
  x += kIconSide + kSpacing;
  const QFontMetricsF nameMetrics(labelFont(design::Theme::FontWeight::semibold));
  const double nameWidth = nameMetrics.horizontalAdvance(q(model_.appName.value()));
  l.name = QRectF(x, 0, nameWidth, kHeight);
  x += nameWidth + kSpacing;
  const auto title = q(model_.title.value());
  if (!title.isEmpty()) {
    const QFontMetricsF titleMetrics(labelFont(design::Theme::FontWeight::regular));
    l.elidedTitle = titleMetrics.elidedText(title, Qt::ElideMiddle, kTitleMaxWidth);
    const double width = std::min(kTitleMaxWidth, titleMetrics.horizontalAdvance(l.elidedTitle));
    l.title = QRectF(x, 0, width, kHeight);
    x += width + kSpacing;
  }
  l.divider = QRectF(x + 2, mid - 9, 1, 18);
  x += 5 + kSpacing;
  const QFontMetricsF sizeMetrics(labelFont(design::Theme::FontWeight::medium));
  const double sizeWidth = sizeMetrics.horizontalAdvance(q(model_.sizeText.value()));
  l.size = QRectF(x, 0, sizeWidth, kHeight);
  x += sizeWidth + kSpacing;
  const double buttonWidth =
      8 + sizeMetrics.horizontalAdvance(QStringLiteral("Resize")) + 4 + 14 + 6;
  l.button = QRectF(x, mid - kButtonHeight / 2, buttonWidth, kButtonHeight);
  x += buttonWidth + kTrailing;
  l.width = std::ceil(x);
  return l;
}

QSize WindowTargetLabelView::sizeHint() const {
  return QSize(static_cast<int>(layout().width), static_cast<int>(kHeight));
}

QRectF WindowTargetLabelView::resizeButtonRect() const {
  return layout().button;
}

void WindowTargetLabelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& palette = theme_.palette();
  const auto l = layout();
  const QColor fg = design::toQColor(palette.fg);
  painter.setPen(fg);
  painter.setFont(labelFont(design::Theme::FontWeight::semibold));
  painter.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, q(model_.appName.value()));
  if (!l.elidedTitle.isEmpty()) {
    painter.setPen(design::toQColor(palette.muted));
    painter.setFont(labelFont(design::Theme::FontWeight::regular));
    painter.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter, l.elidedTitle);
  }
  painter.fillRect(l.divider, design::toQColor(palette.hair));
  painter.setPen(fg);
  painter.setFont(labelFont(design::Theme::FontWeight::medium));
  painter.drawText(l.size, Qt::AlignLeft | Qt::AlignVCenter, q(model_.sizeText.value()));
}

void WindowTargetLabelView::openResizeMenu() {
  const auto entries = model_.resizeEntries();
  const auto menu = makeMenu(entries, 236);
  QMenu qmenu(this);
  qmenu.setMinimumWidth(static_cast<int>(menu.minimumWidth));
  for (const auto& item : menu.items) {
    if (item.isSeparator) {
      qmenu.addSeparator();
      continue;
    }
    const auto text = item.detail ? q(item.title) + "\t" + q(*item.detail) : q(item.title);
    auto* action = qmenu.addAction(text);
    action->setEnabled(item.isEnabled);
    action->setCheckable(item.isChecked);
    action->setChecked(item.isChecked);
    if (item.toolTip) action->setToolTip(q(*item.toolTip));
    // The entries are copied with the menu: state may change while it is
    // open, and the chosen entry runs for the window it was built for.
    QObject::connect(action, &QAction::triggered, &qmenu, [run = item.action] {
      if (run) run();
    });
  }
  if (menuObserver_) {
    QObject::connect(&qmenu, &QMenu::aboutToShow, &qmenu, [this, &qmenu] { menuObserver_(qmenu); });
  }
  const auto button = resizeButtonRect();
  const double x = layoutDirection() == Qt::RightToLeft ? button.right() : button.left();
  qmenu.exec(mapToGlobal(QPointF(x, button.top() + 32).toPoint()));
}

namespace {

class QtTargetLabelPanel final : public TargetLabelPanel {
 public:
  QtTargetLabelPanel(WindowTargetLabelModel& model, design::PanelEnvironment& panels) {
    auto options = design::DSHUDPanel::options(design::DSHUDPanel::Kind::windowLabel);
    panel_ = design::DSHUDPanel::make(options, [&](const auto& settings) {
      auto window = design::QtPanelWindow::create(
          settings, new WindowTargetLabelView(model, panels.theme()), panels);
      if (auto* widget = window->widget()) widget->setWindowTitle("window-target-label");
      return window;
    });
  }
  Size fitToContent() override {
    design::HUDPanelSupport::fit(*panel_, design::HUDPanelSupport::Anchor::top);
    return panel_->window().frame().size();
  }
  void setOrigin(Point origin) override {
    auto frame = panel_->window().frame();
    frame.x = origin.x;
    frame.y = origin.y;
    panel_->window().setFrame(frame);
  }
  void orderFront() override { panel_->window().orderFront(false); }
  void orderOut() override { panel_->window().orderOut(); }

 private:
  std::shared_ptr<design::DSHUDPanel> panel_;
};

std::vector<TargetScreen> qtScreens() {
  std::vector<TargetScreen> screens;
  const auto all = QGuiApplication::screens();
  if (all.isEmpty()) return screens;
  const double height = all.front()->geometry().height();
  for (const auto* screen : all) {
    const auto flip = [height](const QRect& r) {
      return flipped(Rect{static_cast<double>(r.x()), static_cast<double>(r.y()),
                          static_cast<double>(r.width()), static_cast<double>(r.height())},
                     height);
    };
    screens.push_back({flip(screen->geometry()), flip(screen->availableGeometry())});
  }
  return screens;
}

}  // namespace

std::unique_ptr<TargetLabelPanel> makeQtTargetLabelPanel(WindowTargetLabelModel& model,
                                                         design::PanelEnvironment& panels) {
  return std::make_unique<QtTargetLabelPanel>(model, panels);
}

WindowTargetController::Ports programWindowTargetPorts(
    design::PanelEnvironment& panels, design::Announcer& announcer,
    std::shared_ptr<ScreenCaptureProvider> capture, std::shared_ptr<WindowServer> windows,
    std::shared_ptr<WindowResizer> resizer) {
  if (!capture || !windows || !resizer)
    throw std::invalid_argument(
        "the window target needs the program's screen capture, window server and resizer");
  WindowTargetController::Ports ports;
  ports.windows = std::make_shared<launcher::CaptureWindowListSource>(capture);
  ports.screens = [] { return qtScreens(); };
  ports.screenUnderMouse = []() -> std::optional<TargetScreen> {
    const auto screens = qtScreens();
    if (screens.empty()) return std::nullopt;
    const auto all = QGuiApplication::screens();
    const auto pointer = QCursor::pos();
    for (int i = 0; i < all.size(); ++i) {
      if (all[i]->geometry().contains(pointer)) return screens[static_cast<std::size_t>(i)];
    }
    return screens.front();
  };
  ports.palette = [&panels] { return panels.theme().palette(); };
  ports.makeScrim = [&panels](const TargetScreen& screen) {
    return makeQtHighlightScrim(screen, panels.captureExclusion());
  };
  ports.makeLabel = [&panels](WindowTargetLabelModel& model) {
    return makeQtTargetLabelPanel(model, panels);
  };
  ports.raise = [windows](const launcher::OnScreenWindow& window) {
    // _NET_ACTIVE_WINDOW for the window itself: its application comes
    // forward with it.
    windows->setElementFocused(window.id);
  };
  ports.resize = [capture, resizer](const launcher::OnScreenWindow& window, const std::string& key,
                                    std::function<void(TargetResizeOutcome)> done) {
    Task<>::detached([capture, resizer, window, key, done = std::move(done)](std::stop_token stop) {
      auto outcome = TargetResizeOutcome::windowNotFound;
      try {
        // The window as screen capture finds it, desktop and unmapped
        // windows included.
        std::shared_ptr<CaptureWindow> found;
        for (const auto& w : capture->shareableContent(false, false).windows) {
          if (w && w->windowID == window.id) {
            found = w;
            break;
          }
        }
        if (found) {
          outcome = TargetResizeOutcome::failed;
          resizer->process(*found, key, stop);
          outcome = TargetResizeOutcome::resized;
        }
      } catch (...) {
        // Whatever went wrong is only spoken; the highlight stays as it is.
      }
      DispatchQueue::main().async([done, outcome] { done(outcome); });
    });
  };
  ports.announcer = &announcer;
  return ports;
}

}  // namespace quendix::hud
