#include "settings/widgets/EnvironmentSection.h"

#include <QFontMetricsF>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "design/HUDIcon.h"
#include "design/widgets/Select.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Wells.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

#ifndef QUENDIX_LOCAL_DOMAIN
#define QUENDIX_LOCAL_DOMAIN "127.0.0.1:8787"
#endif

namespace quendix::settings {

EnvironmentSection::EnvironmentSection(UserDefaults& defaults, NotificationCenter& notifications,
                                       QWidget* parent)
    : EnvironmentSection(
          std::make_unique<EnvironmentSwitch>(defaults, notifications, QUENDIX_LOCAL_DOMAIN),
          parent) {}

EnvironmentSection::EnvironmentSection(std::unique_ptr<EnvironmentSwitch> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  // Plain texts: this section is for developers and is not translated.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  section_ = new design::HUDSettingsSection(
      QStringLiteral("Development"),
      QStringLiteral("Dev builds only. Sign in again after switching."), this);
  outer->addWidget(section_);
  select_ = new design::HUDSelect(QStringLiteral("Environment"), [this](int index) {
    // The index is into the options as they were when the menu opened.
    if (index < 0 || index >= static_cast<int>(options_.size())) return;
    model_->select(options_[static_cast<std::size_t>(index)]);
    refresh();
  });
  auto* row = new design::HUDSettingsRow({QStringLiteral("Environment")},
                                         new design::HUDWell(design::HUDIcon::server), select_);
  section_->addRow(row);
  refresh();
}

EnvironmentSection::~EnvironmentSection() = default;

void EnvironmentSection::refresh() {
  options_ = model_->options();
  QStringList titles;
  std::optional<int> current;
  for (std::size_t i = 0; i < options_.size(); ++i) {
    titles << QString::fromStdString(model_->title(options_[i]));
    if (options_[i] == model_->environment()) current = static_cast<int>(i);
  }
  select_->setOptions(titles);
  const QString shown = QString::fromStdString(model_->title(model_->environment()));
  select_->setCurrent(shown, current);
  // Wide enough for the longest title, which names the local service's
  // address and port in full.
  const QFontMetricsF metrics(select_->font());
  const double chrome = select_->sizeHint().width() - metrics.horizontalAdvance(shown);
  double widest = 0;
  for (const auto& title : titles) widest = std::max(widest, metrics.horizontalAdvance(title));
  select_->setFixedWidth(
      std::max(kMinimumSelectWidth, static_cast<int>(std::ceil(chrome + widest))));
}

}  // namespace quendix::settings
