#include "launcher/widgets/LauncherSignedOutBody.h"

#include <QVBoxLayout>

#include "design/widgets/HUDButton.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "launcher/widgets/LauncherHiddenKeys.h"
#include "launcher/widgets/LauncherLayout.h"
#include "launcher/widgets/LauncherMarkTile.h"
#include "launcher/widgets/LauncherText.h"

namespace quendix::launcher {

using namespace design;

LauncherSignedOutBody::LauncherSignedOutBody(std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 22, 22, 18);
  column->setSpacing(8);
  column->addWidget(new LauncherMarkTile(this), 0, Qt::AlignHCenter);

  auto* title =
      new LauncherText(QStringLiteral("Sign in to record"),
                       designFont(17, Theme::FontWeight::semibold), &HUDPalette::fg, this);
  column->addWidget(padded(title, QMargins(0, 2, 0, 0), this), 0, Qt::AlignHCenter);

  auto* caption =
      new HUDCaption(QStringLiteral("Your recordings upload to your Quendix workspace."),
                     std::nullopt, 13, 19, this);
  caption->setAlignment(Qt::AlignHCenter);
  column->addWidget(caption);

  signIn_ = new HUDButton(
      QStringLiteral("Sign in"),
      {HUDButtonStyle::Kind::primary, 32, 12, 12, 8, 13, Theme::FontWeight::medium, 6, true, 0.4},
      std::move(action), this);
  column->addWidget(padded(signIn_, QMargins(0, 8, 0, 0), this));
  bindDefaultAction(signIn_);
}

}  // namespace quendix::launcher
