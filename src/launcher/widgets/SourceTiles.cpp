#include "launcher/widgets/SourceTiles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "design/widgets/Accessibility.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "launcher/widgets/LauncherText.h"

namespace quendix::launcher {

using namespace design;

namespace {
constexpr int kTileHeight = 62;
constexpr double kTileRadius = 9;
constexpr double kTileGlyph = 20;
constexpr double kDisabledOpacity = 0.55;
}  // namespace

SourceTile::SourceTile(CaptureMode mode, bool isOn, int index, std::function<void()> action,
                       QWidget* parent)
    : HUDRingButton(kTileRadius, false, std::move(action), parent),
      mode_(mode),
      on_(isOn),
      presentation_(sourceTilePresentation(mode, index)) {
  speaksValue(this);
  setFixedHeight(kTileHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::TabFocus);
  setToolTip(QString::fromStdString(presentation_.toolTip));
  setAccessibleName(QString::fromStdString(presentation_.spokenLabel));
  setSpokenSelected(this, on_);
  auto* key = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + presentation_.keyDigit)), this);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, this, [this] {
    if (isEnabled()) click();
  });
}

void SourceTile::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  setSpokenSelected(this, on_);
  update();
}

QColor SourceTile::plateColor() const {
  const HUDPalette& hud = hudPaletteOf(this);
  if (on_) return toQColor(hud.selBg);
  return toQColor(isHovered() ? hud.hover : hud.control);
}

QSize SourceTile::sizeHint() const {
  const QFontMetricsF metrics(designFont(12, Theme::FontWeight::medium));
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 8, kTileHeight};
}

void SourceTile::paintEvent(QPaintEvent*) {
  const HUDPalette& hud = hudPaletteOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1 : kDisabledOpacity);
  const QRectF plate(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(plateColor());
  painter.drawPath(roundedRectPath(plate, kTileRadius));
  if (on_) {
    strokeInside(painter, plate, kTileRadius, 1.5, toQColor(hud.selRing));
  } else {
    strokeInside(painter, plate, kTileRadius, 1, toQColor(hud.cborder));
  }
  const QColor ink = toQColor(on_ ? hud.selFg : hud.fg2);
  const QFont font = designFont(12, Theme::FontWeight::medium);
  const QFontMetricsF metrics(font);
  const double contentHeight = kTileGlyph + 6 + metrics.height();
  const double top = (height() - contentHeight) / 2;
  paintGlyph(painter, presentation_.icon,
             QRectF((width() - kTileGlyph) / 2, top, kTileGlyph, kTileGlyph), 1.75, ink);
  painter.setFont(font);
  painter.setPen(ink);
  const QString title = QString::fromStdString(presentation_.title);
  painter.drawText(QRectF(0, top + kTileGlyph + 6, width(), metrics.height()),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   metrics.elidedText(title, Qt::ElideRight, width()));
}

SourceCard::SourceCard(const SourceCardTexts& texts, QWidget* leading, QWidget* trailing,
                       QWidget* parent)
    : QWidget(parent), filled_(texts.filled) {
  setMinimumHeight(texts.filled ? 56 : 48);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 8, 8, 8);
  row->setSpacing(10);
  if (leading != nullptr) {
    leading->setParent(this);
    row->addWidget(leading, 0, Qt::AlignVCenter);
  }
  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  column->addStretch();
  title_ = new LauncherText(
      QString::fromStdString(texts.title),
      designFont(13, texts.mutedTitle ? Theme::FontWeight::regular : Theme::FontWeight::semibold),
      texts.mutedTitle ? &HUDPalette::muted : &HUDPalette::fg, this);
  column->addWidget(title_);
  if (texts.subtitle) {
    const QString subtitle = QString::fromStdString(*texts.subtitle);
    const QFont font = designFont(12, Theme::FontWeight::regular);
    if (texts.subtitleLines <= 1) {
      subtitle_ = new LauncherText(subtitle, font, &HUDPalette::muted, this, Qt::ElideMiddle);
    } else {
      auto* wrapped = new HUDCaption(subtitle, std::nullopt, 12, 16, this);
      // At most `subtitleLines` lines; longer text is cut there.
      wrapped->setMaximumHeight(texts.subtitleLines * 16);
      subtitle_ = wrapped;
    }
    column->addWidget(subtitle_);
  }
  column->addStretch();
  row->addLayout(column, 1);
  if (trailing != nullptr) {
    trailing->setParent(this);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
  }
}

void SourceCard::paintEvent(QPaintEvent*) {
  const HUDPalette& hud = hudPaletteOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  if (filled_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(hud.panel2));
    painter.drawPath(roundedRectPath(box, 10));
  }
  strokeInside(painter, box, 10, 1, toQColor(hud.border));
}

HUDButton* makeChangeButton(const QString& title, std::function<void()> action, QWidget* parent) {
  auto* button = new HUDButton(title, hudButtonStyle(HUDButtonStyle::Kind::outline),
                               std::move(action), parent);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

void applyChangeButtonState(QWidget* button, ChangeButtonState state) {
  QSizePolicy policy = button->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  button->setSizePolicy(policy);
  button->setVisible(state.shown);
  button->setEnabled(state.enabled);
}

}  // namespace quendix::launcher
