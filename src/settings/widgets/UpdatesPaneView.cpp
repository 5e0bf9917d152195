#include "settings/widgets/UpdatesPaneView.h"

#include <QHBoxLayout>
#include <QPainter>

#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/ListItems.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Wells.h"
#include "settings/widgets/PaneLayout.h"

namespace quendix::settings {

using namespace panes;

namespace {

// The product mark on a 28 × 28 tile in the palette's `seg`.
class LogoTile final : public QWidget {
 public:
  LogoTile() {
    setFixedSize(28, 28);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new design::QuendixMark(20));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(design::roundedRectPath(QRectF(rect()), 7),
                     design::toQColor(design::hudPaletteOf(this).seg));
  }
};

}  // namespace

UpdatesPaneView::UpdatesPaneView(UpdatesService& updates, Published<bool>& isOnline, Clock& clock,
                                 QWidget* parent)
    : QWidget(parent), updates_(updates), isOnline_(isOnline), clock_(clock) {
  setObjectName(QStringLiteral("UpdatesPane"));
  column(this, 0);
  statusObservation_ =
      updates_.status().subscribeToChanges([this](const UpdateStatus&) { refresh(); });
  onlineObservation_ = isOnline_.subscribeToChanges([this](const bool&) { refresh(); });
  refresh();
}

void UpdatesPaneView::refresh() {
  shown_ = presentUpdates(updates_.status().value(), isOnline_.value(), updates_.isBusy(),
                          updates_.shortVersion(), updates_.buildNumber(), clock_.wallNow(),
                          updates_.appLocale());
  clearLayout(layout());
  restart_ = nullptr;
  check_ = nullptr;
  section_ = new design::HUDSettingsSection(
      std::nullopt, shown_.footer ? std::optional<QString>(qs(*shown_.footer)) : std::nullopt);

  auto* mark = new LogoTile;
  auto* whatsNew =
      new design::HUDLinkButton(QStringLiteral("What’s new"), design::HUDIcon::external,
                                [this] { updates_.openChangelog(); });
  design::HUDSettingsRow::Texts identity{qs(shown_.identity)};
  if (shown_.updatesItself)
    identity.subtitle = QStringLiteral("Quendix updates itself in the background.");
  section_->addRow(new design::HUDSettingsRow(identity, mark, whatsNew));

  if (shown_.showsRestart) {
    restart_ = new design::HUDButton(QStringLiteral("Restart to update"),
                                     buttonStyle(HUDButtonStyle::Kind::primary, 28),
                                     [this] { updates_.installNow(); });
  }
  QWidget* spinner = nullptr;
  if (shown_.showsCheck) {
    if (shown_.checkSpinner) {
      spinner = new design::HUDSpinner(12, 1.75, design::toQColor(design::hudPaletteOf(this).muted),
                                       0.25);
    }
    check_ = new design::HUDButton(QStringLiteral("Check now"),
                                   buttonStyle(HUDButtonStyle::Kind::outline, 28),
                                   [this] { updates_.checkNow(); });
    check_->setEnabled(shown_.checkEnabled);
  }
  statusRow_ =
      new design::HUDSettingsRow({qs(shown_.statusLine)}, new design::HUDWell(shown_.statusIcon),
                                 hstack({restart_, spinner, check_}, 8));
  section_->addRow(statusRow_);
  layout()->addWidget(section_);
}

}  // namespace quendix::settings
