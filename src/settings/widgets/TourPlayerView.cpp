#include "settings/widgets/TourPlayerView.h"

#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QPainter>
#include <QSlider>
#include <QTextLayout>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <cmath>

#include "design/Theme.h"
#include "design/widgets/Painting.h"
#include "settings/MediaPlayer.h"
#include "settings/TourLayout.h"

namespace quendix::settings {

struct TourCaptionOverlay::Lines {
  std::vector<QTextLine> lines;
  std::shared_ptr<QTextLayout> layout;
  QRectF plate;
};

TourCaptionOverlay::TourCaptionOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void TourCaptionOverlay::setText(std::optional<QString> text) {
  if (text == text_) return;
  text_ = std::move(text);
  update();
}

QFont TourCaptionOverlay::lineFont() const {
  const auto metrics = TourLayout::caption(width());
  return design::designFont(std::max(1.0, metrics.fontSize), design::Theme::FontWeight::medium);
}

TourCaptionOverlay::Lines TourCaptionOverlay::layOut() const {
  Lines out;
  if (!text_ || text_->isEmpty() || width() <= 0) return out;
  const auto m = TourLayout::caption(width());
  const double textWidth = std::max(1.0, m.maxWidth - 2 * m.paddingX);
  out.layout = std::make_shared<QTextLayout>(*text_, lineFont());
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WordWrap);
  out.layout->setTextOption(option);
  out.layout->beginLayout();
  double y = 0;
  double widest = 0;
  for (QTextLine line = out.layout->createLine(); line.isValid(); line = out.layout->createLine()) {
    line.setLineWidth(textWidth);
    if (!out.lines.empty()) y += m.lineSpacing;
    line.setPosition({0, y});
    y += line.height();
    widest = std::max(widest, line.naturalTextWidth());
    out.lines.push_back(line);
  }
  out.layout->endLayout();
  const double plateWidth = std::min(m.maxWidth, widest + 2 * m.paddingX);
  const double plateHeight = y + 2 * m.paddingY;
  out.plate = QRectF((width() - plateWidth) / 2, height() - m.bottomInset - plateHeight, plateWidth,
                     plateHeight);
  return out;
}

QRectF TourCaptionOverlay::plateRect() const {
  return layOut().plate;
}

void TourCaptionOverlay::paintEvent(QPaintEvent*) {
  const auto lines = layOut();
  if (lines.lines.empty()) return;
  const auto m = TourLayout::caption(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(design::roundedRectPath(lines.plate, m.cornerRadius),
             QColor::fromRgbF(0, 0, 0, static_cast<float>(m.backdropOpacity)));
  p.setPen(Qt::white);
  // Lines are laid out centred in the text width; centre that width on the plate.
  const double textWidth = std::max(1.0, m.maxWidth - 2 * m.paddingX);
  const QPointF origin(lines.plate.center().x() - textWidth / 2, lines.plate.top() + m.paddingY);
  for (const auto& line : lines.lines) line.draw(&p, origin);
}

TourPlayerView::TourPlayerView(MediaPlayer& player, QVideoSink* sink, QMediaPlayer* mediaPlayer,
                               QWidget* parent)
    : QWidget(parent),
      player_(player),
      mediaPlayer_(mediaPlayer),
      overlay_(new TourCaptionOverlay(this)),
      controls_(new QWidget(this)),
      playPause_(new QToolButton(controls_)),
      position_(new QSlider(Qt::Horizontal, controls_)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  if (sink) {
    connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
      QImage image = frame.toImage();
      if (image.isNull()) return;
      frame_ = std::move(image);
      ++framesReceived_;
      update();
    });
  }

  auto* row = new QHBoxLayout(controls_);
  row->setContentsMargins(10, 6, 10, 6);
  row->setSpacing(8);
  playPause_->setAccessibleName(tr("Pause"));
  playPause_->setText(tr("Pause"));
  row->addWidget(playPause_);
  position_->setAccessibleName(tr("Position"));
  row->addWidget(position_, 1);
  controls_->setAutoFillBackground(true);
  QPalette palette = controls_->palette();
  palette.setColor(QPalette::Window, QColor(0, 0, 0, 160));
  controls_->setPalette(palette);
  // The style's own button is light in every state: a white label on it
  // cannot be read, so the button brings its dark plate with it.
  playPause_->setStyleSheet(QStringLiteral(
      "QToolButton { color: white; background: rgba(255, 255, 255, 36); border: none;"
      " border-radius: 6px; padding: 3px 10px; }"
      "QToolButton:hover { background: rgba(255, 255, 255, 56); }"
      "QToolButton:pressed { background: rgba(255, 255, 255, 20); }"));
  controls_->hide();

  connect(playPause_, &QToolButton::clicked, this, [this] {
    if (player_.isPlaying()) {
      player_.pause();
    } else {
      player_.play();
    }
    updateControls();
  });
  connect(position_, &QSlider::sliderMoved, this,
          [this](int ms) { player_.seek(static_cast<double>(ms) / 1000.0); });
  if (mediaPlayer_) {
    // The player may know the duration before this view exists (the poster
    // frame loads the video first): without it the slider keeps its range of
    // 0 to 99 and every position past 99 ms puts the handle at the end.
    position_->setRange(0, static_cast<int>(std::max<qint64>(0, mediaPlayer_->duration())));
    connect(mediaPlayer_, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
      position_->setRange(0, static_cast<int>(std::max<qint64>(0, ms)));
    });
    connect(mediaPlayer_, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
      if (!position_->isSliderDown()) position_->setValue(static_cast<int>(ms));
    });
    position_->setValue(static_cast<int>(mediaPlayer_->position()));
    connect(mediaPlayer_, &QMediaPlayer::playbackStateChanged, this, [this] { updateControls(); });
  }
  overlay_->raise();
}

void TourPlayerView::setShowsControls(bool shows) {
  if (shows == showsControls_) return;
  showsControls_ = shows;
  updateControls();
}

void TourPlayerView::updateControls() {
  const bool playing = player_.isPlaying();
  playPause_->setText(playing ? tr("Pause") : tr("Play"));
  playPause_->setAccessibleName(playPause_->text());
  controls_->setVisible(showsControls_ && hovered_);
}

void TourPlayerView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovered_ = true;
  updateControls();
}

void TourPlayerView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  updateControls();
}

void TourPlayerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOutChildren();
}

void TourPlayerView::layOutChildren() {
  overlay_->setGeometry(rect());
  const int barHeight = controls_->sizeHint().height();
  controls_->setGeometry(0, height() - barHeight, width(), barHeight);
}

void TourPlayerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (frame_.isNull()) return;
  // The whole frame visible, letterboxed.
  QSizeF size = frame_.size();
  size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
  const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                      size.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, frame_);
}

}  // namespace quendix::settings
