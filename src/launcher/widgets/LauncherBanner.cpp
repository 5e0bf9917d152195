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

constexpr int kGap = 10;
constexpr double kIconSize = 18;
constexpr double kMessageLineSpacing = 2.6;

// The tone and the icon do not depend on the palette; the icon's colour
// follows the palette in applyColors.
LauncherBannerLook lookOf(const LauncherBannerModel& content) {
  return launcherBannerLook(content.id, content.kind, HUDPalette::light());
}

}  // namespace

LauncherBanner::LauncherBanner(Content content, std::function<void(const std::string&)> action,
                               QWidget* parent)
    : HUDBannerFrame(lookOf(content).tone, lookOf(content).icon, parent),
      content_(std::move(content)),
      action_(std::move(action)) {
  title_ = new HUDText(QString::fromStdString(content_.title), HUDFont::bodySemibold(), 0, box());
  title_->setAccessibleName(title_->text());
  addText(title_);
  if (content_.message) {
    message_ = new HUDText(QString::fromStdString(*content_.message),
                           designFont(12, Theme::FontWeight::regular), kMessageLineSpacing, box());
    message_->setAccessibleName(message_->text());
    addText(message_);
  }

  if (content_.actionTitle) {
    button_ = new HUDButton(
        QString::fromStdString(*content_.actionTitle),
        hudButtonStyle(HUDButtonStyle::Kind::outline),
        [this] {
          // A copy: the action may drop this banner.
          const std::string id = content_.id;
          if (action_) action_(id);
        },
        box());
    auto* actionRow = new QHBoxLayout();
    actionRow->setContentsMargins(static_cast<int>(kIconSize) + kGap, 0, 0, 0);
    actionRow->addWidget(button_);
    actionRow->addStretch();
    column()->addLayout(actionRow);
  }
  finish();
}

void LauncherBanner::applyColors() {
  const HUDPalette& hud = hudPaletteOf(this);
  const LauncherBannerLook look = launcherBannerLook(content_.id, content_.kind, hud);
  box()->setTone(look.tone);
  icon()->setColor(toQColor(look.iconColor));
  title_->setTextColor(toQColor(hud.fg));
  if (message_ != nullptr) message_->setTextColor(toQColor(hud.fg2));
}

}  // namespace quendix::launcher
