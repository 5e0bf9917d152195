#include "settings/widgets/TourView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QShortcut>
#include <QVBoxLayout>

#include "design/HUDIcon.h"
#include "design/HUDPalette.h"
#include "design/Theme.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Switch.h"
#include "design/widgets/Wells.h"
#include "settings/TourLayout.h"
#include "settings/TourModel.h"
#include "settings/widgets/TourPlayerView.h"

namespace quendix::settings {

namespace {

// The shadow reaches beyond the circle: 16 blur and 6 down.
constexpr int kShadowMargin = 24;

std::optional<QString> toQString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

}  // namespace

TourPlayButton::TourPlayButton(QWidget* parent) : QAbstractButton(parent) {
  setAccessibleName(tr("Play the tour"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  const int side = static_cast<int>(TourLayout::kPlayButtonDiameter) + 2 * kShadowMargin;
  setFixedSize(side, side);
  auto* glyph = new design::HUDGlyph(design::HUDIcon::play, 30, 1.75, this);
  glyph->setColor(Qt::white);
  glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Optically centred: the triangle's weight sits left of its box.
  glyph->setGeometry((side - 30) / 2 + 2, (side - 30) / 2, 30, 30);
  // Precondition of the ring: a parent, the video area.
  const double d = TourLayout::kPlayButtonDiameter;
  ring_ = new design::FocusRing(this, d / 2,
                                design::tokenColor(design::Theme::ColorToken::ring, this), 0.4);
  ring_->setControlArea(QRect(kShadowMargin, kShadowMargin, int(d), int(d)));
}

QSize TourPlayButton::sizeHint() const {
  const int side = static_cast<int>(TourLayout::kPlayButtonDiameter) + 2 * kShadowMargin;
  return {side, side};
}

bool TourPlayButton::hitButton(const QPoint& pos) const {
  const QPointF centre = QRectF(rect()).center();
  const double radius = TourLayout::kPlayButtonDiameter / 2;
  const QPointF d = QPointF(pos) - centre;
  return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void TourPlayButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double r = TourLayout::kPlayButtonDiameter / 2;
  const QPointF centre = QRectF(rect()).center();
  // Soft shadow: black at 35 %, 16 blur, 6 down.
  QRadialGradient shadow(centre + QPointF(0, 6), r + 16);
  shadow.setColorAt(r / (r + 16) * 0.85, QColor(0, 0, 0, 89));
  shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawEllipse(centre + QPointF(0, 6), r + 16, r + 16);

  const auto& hud = design::hudPaletteOf(this);
  p.setBrush(design::toQColor(hud.primary));
  p.drawEllipse(centre, r, r);

}

// Black, with the 16:9 box holding the player view and, before playback,
// the play button at half its width and 80 % of its height.
class TourView::VideoArea final : public QWidget {
 public:
  explicit VideoArea(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  TourPlayerView* player = nullptr;
  TourPlayButton* play = nullptr;

  void layOut() {
    const Rect box = TourLayout::videoBox({double(width()), double(height())});
    const QRect boxRect(qRound(box.x), qRound(box.y), qRound(box.width), qRound(box.height));
    if (player) player->setGeometry(boxRect);
    if (play) {
      const Point c = TourLayout::playButtonCenter({box.width, box.height});
      QRect r(QPoint(), play->size());
      r.moveCenter(QPoint(boxRect.x() + qRound(c.x), boxRect.y() + qRound(c.y)));
      play->setGeometry(r);
      play->raise();
    }
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    layOut();
  }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

TourView::TourView(std::shared_ptr<TourModel> model, std::function<void()> onClose,
                   QVideoSink* sink, QMediaPlayer* mediaPlayer, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  const auto& hud = design::hudPaletteOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  title_ = new QLabel(tr("Quendix tour"), this);
  design::speaksAsHeading(title_);
  title_->setAlignment(Qt::AlignCenter);
  title_->setFixedHeight(static_cast<int>(TourLayout::kTitleBandHeight));
  title_->setFont(design::designFont(13, design::Theme::FontWeight::semibold));
  title_->setAutoFillBackground(true);
  {
    QPalette pal = title_->palette();
    pal.setColor(QPalette::Window, design::toQColor(hud.panel));
    pal.setColor(QPalette::WindowText, design::toQColor(hud.fg));
    title_->setPalette(pal);
  }
  column->addWidget(title_);

  videoArea_ = new VideoArea(this);
  player_ = new TourPlayerView(model_->player(), sink, mediaPlayer, videoArea_);
  play_ = new TourPlayButton(videoArea_);
  videoArea_->player = player_;
  videoArea_->play = play_;
  column->addWidget(videoArea_, 1);
  connect(play_, &QAbstractButton::clicked, this, [this] { model_->playFromStart(); });

  auto* footer = new QWidget(this);
  footer->setFixedHeight(static_cast<int>(TourLayout::kFooterHeight));
  auto* divider = new design::HUDHDivider(footer);
  auto* footerColumn = new QVBoxLayout(footer);
  footerColumn->setContentsMargins(0, 0, 0, 0);
  footerColumn->setSpacing(0);
  footerColumn->addWidget(divider);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(20, 0, 20, 0);
  row->setSpacing(10);
  subtitles_ = new design::HUDSwitch(tr("Subtitles"), model_->showsSubtitles.value(),
                                     [this](bool on) { model_->setShowsSubtitles(on); }, footer);
  row->addWidget(subtitles_);
  auto* subtitlesText = new QLabel(tr("Subtitles"), footer);
  subtitlesText->setFont(design::designFont(13, design::Theme::FontWeight::regular));
  {
    QPalette pal = subtitlesText->palette();
    pal.setColor(QPalette::WindowText, design::toQColor(hud.fg2));
    subtitlesText->setPalette(pal);
  }
  // The switch carries the name; the text beside it is not read twice.
  subtitlesText->setAccessibleName(QString());
  subtitlesText->setAccessibleDescription(QString());
  row->addWidget(subtitlesText);
  row->addStretch(1);
  close_ = new design::HUDButton(tr("Close"),
                                 design::hudButtonStyle(design::HUDButtonStyle::Kind::outline, 30),
                                 std::move(onClose), footer);
  row->addWidget(close_);
  footerColumn->addLayout(row, 1);
  column->addWidget(footer);

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, close_, &QAbstractButton::click);
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* ret = new QShortcut(QKeySequence(key), this);
    ret->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ret, &QShortcut::activated, this, [this] {
      if (play_->isVisible()) play_->click();
    });
  }

  subscriptions_.push_back(model_->hasStarted.subscribe([this](const bool&) { render(); }));
  subscriptions_.push_back(model_->caption.subscribe([this](const auto&) { render(); }));
  subscriptions_.push_back(model_->showsSubtitles.subscribe([this](const bool& on) {
    subtitles_->setOn(on);
    render();
  }));
}

TourView::~TourView() = default;

QWidget* TourView::videoArea() const { return videoArea_; }

void TourView::render() {
  const bool started = model_->hasStarted.value();
  play_->setVisible(!started);
  player_->setShowsControls(started);
  player_->setCaption(model_->showsSubtitles.value() ? toQString(model_->caption.value())
                                                     : std::nullopt);
}

}  // namespace quendix::settings
