#include "recording_hud/widgets/CameraBubbleView.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <mutex>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "foundation/DispatchQueue.h"
#include "platform/appearance/AppearanceSource.h"

namespace quendix::hud {

namespace {

using design::toQColor;

// Forwards the window's moves and resizes to the bubble's manager.
class MoveForwarder final : public QObject {
 public:
  MoveForwarder(std::shared_ptr<std::weak_ptr<CameraPreviewManager>> manager, QObject* parent)
      : QObject(parent), manager_(std::move(manager)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move) {
      if (auto manager = manager_->lock()) manager->panelDidMove();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::shared_ptr<std::weak_ptr<CameraPreviewManager>> manager_;
};

// The bubble as one element with four named actions, so that a screen
// reader can resize and hide it without the hover strip.
class SpokenBubble final : public QAccessibleWidget {
 public:
  explicit SpokenBubble(CameraBubbleView* view)
      : QAccessibleWidget(view, QAccessible::Graphic, cameraBubbleAccessibilityLabel) {}
  QStringList actionNames() const override {
    QStringList names;
    for (auto size : allCameraBubbleSizes) names << QString::fromStdString(title(size));
    names << hidePreviewTitle;
    return names;
  }
  void doAction(const QString& name) override {
    auto* view = static_cast<CameraBubbleView*>(widget());
    for (auto size : allCameraBubbleSizes) {
      if (name == QString::fromStdString(title(size))) return view->sizeButton(size)->click();
    }
    if (name == hidePreviewTitle) view->hideButton()->click();
  }
};

QAccessibleInterface* bubbleFactory(const QString&, QObject* object) {
  if (auto* view = dynamic_cast<CameraBubbleView*>(object)) return new SpokenBubble(view);
  return nullptr;
}

}  // namespace

BubbleFrameFeed::BubbleFrameFeed()
    : queue_(std::make_shared<DispatchQueue>("CameraBubbleFrames")) {}

void BubbleFrameFeed::push(const SampleBuffer& frame) {
  std::lock_guard lock(mutex_);
  pending_ = frame;
  if (converting_) return;
  converting_ = true;
  std::weak_ptr<BubbleFrameFeed> weak = weak_from_this();
  queue_->async([weak] {
    if (auto self = weak.lock()) self->convertPending();
  });
}

void BubbleFrameFeed::convertPending() {
  for (;;) {
    std::optional<SampleBuffer> frame;
    {
      std::lock_guard lock(mutex_);
      frame = std::exchange(pending_, std::nullopt);
      if (!frame) {
        converting_ = false;
        return;
      }
    }
    QImage image = convert(*frame, targetSide_);
    if (image.isNull()) continue;
    {
      std::lock_guard lock(mutex_);
      latest_ = std::move(image);
    }
    std::weak_ptr<BubbleFrameFeed> weak = weak_from_this();
    DispatchQueue::main().async([weak] {
      auto self = weak.lock();
      if (self && self->onImage_) self->onImage_();
    });
  }
}

void BubbleFrameFeed::setImageHandler(const void* owner, std::function<void()> handler) {
  handlerOwner_ = owner;
  onImage_ = std::move(handler);
}

void BubbleFrameFeed::clearImageHandler(const void* owner) {
  if (handlerOwner_ != owner) return;
  handlerOwner_ = nullptr;
  onImage_ = nullptr;
}

QImage BubbleFrameFeed::latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

QImage BubbleFrameFeed::convert(const SampleBuffer& frame, int side) {
  const auto& buffer = frame.imageBuffer();
  if (!buffer || buffer->format() != PixelFormat::bgra || side <= 0) return {};
  const auto crop = aspectFillCrop(buffer->width(), buffer->height());
  if (crop.side <= 0) return {};
  // BGRA bytes are ARGB32 words on the little-endian machines we run on; the
  // alpha byte is ignored.
  const QImage view(buffer->plane(0), buffer->width(), buffer->height(), buffer->stride(0),
                    QImage::Format_RGB32);
  return view.copy(crop.x, crop.y, crop.side, crop.side)
      .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

class CameraBubbleView::SizeButton final : public QAbstractButton {
 public:
  SizeButton(CameraBubbleView& owner, CameraBubbleSize size)
      : QAbstractButton(&owner), owner_(owner), size_(size) {
    setText(QString::fromStdString(letter(size)));
    setToolTip(QString::fromStdString(title(size)));
    setAccessibleName(toolTip());
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    // Checked is how the selected size is announced; only the model moves it.
    setCheckable(true);
    QObject::connect(this, &QAbstractButton::clicked, this,
                     [this] { owner_.model_.onSize(size_); });
  }
  CameraBubbleSize size() const { return size_; }
  bool isSelected() const { return owner_.model_.size.value() == size_; }
  QSize sizeHint() const override {
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    const int text = QFontMetrics(f).horizontalAdvance(text_()) + 12;
    return {std::max(26, text), 24};
  }

 protected:
  void nextCheckState() override {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto colors = cameraBubbleColors(design::hudPaletteOf(this));
    if (isSelected()) {
      p.setPen(Qt::NoPen);
      p.setBrush(toQColor(colors.selectedBackground));
      p.drawPath(design::roundedRectPath(QRectF(rect()), 6));
    }
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(toQColor(colors.glyph));
    p.drawText(rect(), Qt::AlignCenter, text_());
  }

 private:
  QString text_() const { return text(); }
  CameraBubbleView& owner_;
  CameraBubbleSize size_;
};

class CameraBubbleView::HideButton final : public QAbstractButton {
 public:
  explicit HideButton(CameraBubbleView& owner) : QAbstractButton(&owner), owner_(owner) {
    setToolTip(hidePreviewTitle);
    setAccessibleName(hidePreviewTitle);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(26, 24);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { owner_.model_.onHide(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto colors = cameraBubbleColors(design::hudPaletteOf(this));
    design::paintGlyph(p, design::HUDIcon::eyeOff, QRectF(6, 5, 14, 14), 2, toQColor(colors.glyph));
  }

 private:
  CameraBubbleView& owner_;
};

namespace {

// The strip's rounded plate behind the buttons.
class StripPlate final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto colors = cameraBubbleColors(design::hudPaletteOf(this));
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(colors.stripBackground));
    p.drawPath(design::roundedRectPath(QRectF(rect()), 9));
    if (colors.stripBorder) {
      design::strokeInside(p, QRectF(rect()), 9, 1, toQColor(*colors.stripBorder));
    }
  }
};

class StripDivider final : public QWidget {
 public:
  explicit StripDivider(QWidget* parent) : QWidget(parent) { setFixedSize(5, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(2, 0, 1, 16), toQColor(cameraBubbleColors(design::hudPaletteOf(this)).divider));
  }
};

}  // namespace

CameraBubbleView::CameraBubbleView(CameraBubbleModel& model, std::shared_ptr<BubbleFrameFeed> feed,
                                   bool showsControls, QWidget* parent,
                                   std::shared_ptr<DisplayOptions> displayOptions)
    : QWidget(parent),
      model_(model),
      feed_(std::move(feed)),
      showsControls_(showsControls),
      displayOptions_(std::move(displayOptions)) {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(bubbleFactory); });
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(cameraBubbleAccessibilityLabel);
  setMouseTracking(true);

  strip_ = new StripPlate(this);
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(2);
  for (auto size : allCameraBubbleSizes) {
    auto* button = new SizeButton(*this, size);
    button->setParent(strip_);
    sizes_.push_back(button);
    row->addWidget(button);
  }
  row->addWidget(new StripDivider(strip_));
  hide_ = new HideButton(*this);
  hide_->setParent(strip_);
  row->addWidget(hide_);

  if (feed_) {
    feed_->setImageHandler(this, [this] {
      if (model_.session.value()) update();
    });
  }
  subscriptions_.push_back(model_.size.subscribeToChanges([this](const auto&) { refresh(); }));
  subscriptions_.push_back(model_.session.subscribeToChanges([this](const auto&) { update(); }));
  refresh();
}

CameraBubbleView::~CameraBubbleView() {
  if (feed_) feed_->clearImageHandler(this);
}

bool CameraBubbleView::controlsShown() const { return !strip_->isHidden(); }

QAbstractButton* CameraBubbleView::sizeButton(CameraBubbleSize size) const {
  for (auto* button : sizes_) {
    if (button->size() == size) return button;
  }
  return nullptr;
}

void CameraBubbleView::refresh() {
  const auto layout = cameraBubbleLayout(model_.size.value());
  const int side = static_cast<int>(layout.side);
  setFixedSize(side, side);
  if (feed_) feed_->setTargetSide(static_cast<int>(layout.diameter * devicePixelRatioF()));
  for (auto* button : sizes_) {
    button->setChecked(button->isSelected());
    button->update();
  }
  strip_->setVisible(showsControls_ || hovering_);
  placeStrip();
  update();
}

void CameraBubbleView::placeStrip() {
  const auto layout = cameraBubbleLayout(model_.size.value());
  strip_->adjustSize();
  const QSize s = strip_->sizeHint();
  strip_->setGeometry((width() - s.width()) / 2,
                      height() - static_cast<int>(layout.stripBottomPadding) - s.height(), s.width(),
                      s.height());
}

void CameraBubbleView::setHovering(bool hovering) {
  if (hovering_ == hovering) return;
  hovering_ = hovering;
  const bool show = showsControls_ || hovering_;
  if (fade_) fade_->stop();
  if (!displayOptions_ || displayOptions_->reduceMotion() || show == controlsShown()) {
    strip_->setGraphicsEffect(nullptr);
    strip_->setVisible(show);
    return;
  }
  auto* effect = new QGraphicsOpacityEffect(strip_);
  effect->setOpacity(show ? 0 : 1);
  strip_->setGraphicsEffect(effect);
  strip_->setVisible(true);
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(150);
  fade_->setEasingCurve(QEasingCurve::OutCubic);
  fade_->setStartValue(show ? 0.0 : 1.0);
  fade_->setEndValue(show ? 1.0 : 0.0);
  connect(fade_, &QVariantAnimation::valueChanged, effect,
          [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
  connect(fade_, &QVariantAnimation::finished, strip_, [this, show] {
    strip_->setGraphicsEffect(nullptr);
    strip_->setVisible(show);
  });
  fade_->start(QAbstractAnimation::DeleteWhenStopped);
}

void CameraBubbleView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  setHovering(true);
}

void CameraBubbleView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  setHovering(false);
}

void CameraBubbleView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange) update();
}

void CameraBubbleView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeStrip();
  // Without a compositor the window's corners would show; the mask keeps
  // both what is drawn and what takes clicks round.
  if (QWidget* top = window(); top && top != this) {
    const QPoint origin = mapTo(top, QPoint(0, 0));
    top->setMask(QRegion(QRect(origin, size()), QRegion::Ellipse));
  }
}

void CameraBubbleView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto layout = cameraBubbleLayout(model_.size.value());
  const auto colors = cameraBubbleColors(design::hudPaletteOf(this));
  const QRectF whole(0, 0, layout.side, layout.side);
  p.setPen(Qt::NoPen);
  p.setBrush(toQColor(colors.rim));
  p.drawEllipse(whole);
  p.setBrush(toQColor(colors.innerDisc));
  p.drawEllipse(whole.adjusted(1, 1, -1, -1));

  const QRectF camera(layout.cameraOrigin, layout.cameraOrigin, layout.diameter, layout.diameter);
  QPainterPath circle;
  circle.addEllipse(camera);
  p.save();
  p.setClipPath(circle);
  p.fillRect(camera, toQColor(colors.cameraBackground));
  const QImage image = feed_ ? feed_->latest() : QImage();
  if (model_.session.value() && !image.isNull()) {
    p.drawImage(camera, image);
  } else if (!model_.session.value()) {
    p.setBrush(toQColor(colors.placeholder));
    for (const auto& e : {layout.head, layout.shoulders}) {
      p.drawEllipse(QPointF(camera.x() + e.centerX, camera.y() + e.centerY), e.width / 2,
                    e.height / 2);
    }
  }
  p.restore();
}

design::DSHUDPanel::WindowFactory cameraBubbleWindows(
    std::shared_ptr<std::weak_ptr<CameraPreviewManager>> manager,
    std::shared_ptr<BubbleFrameFeed> feed, design::PanelEnvironment& panels) {
  return [manager, feed, &panels](const design::DSHUDPanel::WindowSettings& settings)
             -> std::shared_ptr<design::PanelWindow> {
    auto owner = manager->lock();
    if (!owner) return nullptr;
    CameraBubbleModel& model = owner->model();
    const auto options = design::DSHUDPanel::optionsFor(settings);
    auto panel = design::makeHUDPanel(
        options,
        [&model, feed, &owner] {
          return new CameraBubbleView(model, feed, false, nullptr, owner->displayOptions());
        },
        panels);
    auto window = panel->sharedWindow();
    if (auto* widget = design::qtWindow(*panel).widget()) {
      widget->installEventFilter(new MoveForwarder(manager, widget));
    }
    return window;
  };
}

std::optional<std::uint32_t> cameraBubbleWindowNumber(const CameraPreviewManager& manager) {
  auto* window = dynamic_cast<design::QtPanelWindow*>(manager.panel().get());
  if (!window || !window->widget()) return std::nullopt;
  return static_cast<std::uint32_t>(window->widget()->winId());
}

}  // namespace quendix::hud
