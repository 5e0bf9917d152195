#include "launcher/widgets/LauncherBanner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/NoteBox.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "launcher/presentation/LauncherPresentation.h"

namespace quendix::launcher {

using namespace design;

namespace {
constexpr int kPadding = 12;
constexpr int kGap = 10;
constexpr double kIconSize = 18;
constexpr double kMessageLineSpacing = 2.6;
}  // namespace

LauncherBanner::LauncherBanner(Content content, std::function<void(const std::string&)> action,
                               QWidget* parent)
    : QWidget(parent), content_(std::move(content)), action_(std::move(action)) {
  const LauncherBannerLook look =
      launcherBannerLook(content_.id, content_.kind, hudPaletteOf(this));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  box_ = new HUDNoteBox(look.tone, 10, QMargins(kPadding, kPadding, kPadding, kPadding), this);
  outer->addWidget(box_);

  auto* column = new QVBoxLayout();
  column->setSpacing(kGap);
  box_->contentLayout()->addLayout(column);

  auto* row = new QHBoxLayout();
  row->setSpacing(kGap);
  column->addLayout(row);
  auto* iconColumn = new QVBoxLayout();
  iconColumn->setContentsMargins(0, 1, 0, 0);
  icon_ = new HUDGlyph(look.icon, kIconSize, 2, box_);
  iconColumn->addWidget(icon_);
  iconColumn->addStretch();
  row->addLayout(iconColumn);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  title_ = new HUDText(QString::fromStdString(content_.title), HUDFont::bodySemibold(), 0, box_);
  title_->setAccessibleName(title_->text());
  texts->addWidget(title_);
  if (content_.message) {
    message_ = new HUDText(QString::fromStdString(*content_.message),
                           designFont(12, Theme::FontWeight::regular), kMessageLineSpacing, box_);
    message_->setAccessibleName(message_->text());
    texts->addWidget(message_);
  }
  texts->addStretch();
  row->addLayout(texts, 1);

  if (content_.actionTitle) {
    button_ = new HUDButton(
        QString::fromStdString(*content_.actionTitle),
        {HUDButtonStyle::Kind::outline, 28, 12, 12, 8, 13, Theme::FontWeight::medium, 6, false,
         0.4},
        [this] {
          // A copy: the action may drop this banner.
          const std::string id = content_.id;
          if (action_) action_(id);
        },
        box_);
    auto* actionRow = new QHBoxLayout();
    actionRow->setContentsMargins(static_cast<int>(kIconSize) + kGap, 0, 0, 0);
    actionRow->addWidget(button_);
    actionRow->addStretch();
    column->addLayout(actionRow);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  applyColors();
}

void LauncherBanner::applyColors() {
  const HUDPalette& hud = hudPaletteOf(this);
  const LauncherBannerLook look = launcherBannerLook(content_.id, content_.kind, hud);
  box_->setTone(look.tone);
  icon_->setColor(toQColor(look.iconColor));
  title_->setTextColor(toQColor(hud.fg));
  if (message_ != nullptr) message_->setTextColor(toQColor(hud.fg2));
}

void LauncherBanner::showEvent(QShowEvent* event) {
  // Made before it was placed under a palette: take that palette's colours.
  applyColors();
  QWidget::showEvent(event);
}

void LauncherBanner::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange && title_ != nullptr) applyColors();
  QWidget::changeEvent(event);
}

}  // namespace quendix::launcher
