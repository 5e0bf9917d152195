#include "settings/widgets/ReportProblemSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "design/HUDPalette.h"
#include "design/Theme.h"
#include "design/widgets/Disclosure.h"
#include "design/widgets/HUDBanner.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Switch.h"
#include "design/widgets/Wells.h"
#include "settings/widgets/ShellTextArea.h"

namespace quendix::settings {

namespace {

design::HUDButtonStyle sendStyle(double leading) {
  return {design::HUDButtonStyle::Kind::primary, 30, leading, 12, 8, 13,
          design::Theme::FontWeight::medium, 6, false, 0.4};
}

QLabel* plainText(const QString& text, design::Theme::FontWeight weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(design::designFont(13, weight));
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, design::toQColor(design::hudPaletteOf(parent).fg));
  label->setPalette(pal);
  // The control beside it carries the name.
  label->setAccessibleName(QString());
  return label;
}

}  // namespace

ReportProblemSection::ReportProblemSection(ReportProblemModel::Services services,
                                           Published<bool>& signedIn, Published<bool>& online,
                                           QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<ReportProblemModel>(std::move(services), signedIn.value(),
                                                  online.value())) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* section = new design::HUDSettingsSection(tr("Report a problem"), std::nullopt, this);
  outer->addWidget(section);

  auto* block = new QWidget;
  block->setMinimumHeight(52);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(12);

  auto* group = new QVBoxLayout;
  group->setSpacing(6);
  group->addWidget(plainText(tr("What happened?"), design::Theme::FontWeight::medium, block));
  text_ = new ShellTextArea(tr("What happened?"),
                            tr("What you did, what you expected, and what happened instead."),
                            block);
  text_->setFixedHeight(96);
  text_->setTextChanged([this](const QString& text) { model_->setText(text.toStdString()); });
  group->addWidget(text_);
  const auto& hud = design::hudPaletteOf(this);
  error_ = new design::HUDCaption(QString(), hud.danger, 12, 16, block);
  group->addWidget(error_);
  column->addLayout(group);

  auto* logsRow = new QHBoxLayout;
  logsRow->setSpacing(10);
  const QString logsText = tr("Include logs (recommended)");
  logsRow->addWidget(plainText(logsText, design::Theme::FontWeight::regular, block), 1);
  logs_ = new design::HUDSwitch(logsText, true,
                                [this](bool on) { model_->setIncludeLogs(on); }, block);
  logsRow->addWidget(logs_);
  column->addLayout(logsRow);

  included_ = new design::HUDDisclosure(
      tr("What\u2019s included"), false,
      [this]() -> QWidget* {
        const auto p = ReportProblemModel::present(model_->state.value());
        includedCaption_ = new design::HUDCaption(QString::fromStdString(p.includedText),
                                                  std::nullopt, 12, 16);
        return includedCaption_;
      },
      [this](bool expanded) { model_->setShowsIncluded(expanded); }, block);
  column->addWidget(included_);

  bannerSlot_ = new QVBoxLayout;
  bannerSlot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(bannerSlot_);

  auto* footerRow = new QHBoxLayout;
  footerRow->setSpacing(10);
  footer_ = new design::HUDCaption(QString(), std::nullopt, 12, 16, block);
  footerRow->addWidget(footer_);
  footerRow->addStretch(1);
  send_ = new design::HUDButton(tr("Send report"), sendStyle(12), [this] { model_->send(); },
                                block);
  // While sending: the spinner before the title, 6 apart.
  sending_ = new design::HUDButton(tr("Send report"), sendStyle(12 + 12 + 6), [] {}, block);
  sending_->setEnabled(false);
  auto* spinner = new design::HUDSpinner(12, 1.75, QColor(Qt::white), 0.35, sending_);
  spinner->setGeometry(12, 9, 12, 12);
  spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  footerRow->addWidget(send_);
  footerRow->addWidget(sending_);
  column->addLayout(footerRow);

  section->addRow(block);
  // Extra height offered by the pane stays below the section.
  outer->addStretch(1);

  subscriptions_.push_back(model_->state.subscribe([this](const auto&) { render(); }));
  subscriptions_.push_back(
      signedIn.subscribeToChanges([this](const bool& value) { model_->setSignedIn(value); }));
  subscriptions_.push_back(
      online.subscribeToChanges([this](const bool& value) { model_->setOnline(value); }));
}

ReportProblemSection::~ReportProblemSection() = default;

design::HUDCaption* ReportProblemSection::includedCaption() const { return includedCaption_; }

design::HUDButton* ReportProblemSection::sendButton() const {
  return sending_->isVisibleTo(this) ? sending_ : send_;
}

void ReportProblemSection::render() {
  const auto state = model_->state.value();
  const auto p = ReportProblemModel::present(state);
  text_->setText(QString::fromStdString(state.text));
  text_->setInvalid(p.errorCaption.has_value());
  error_->setText(p.errorCaption ? QString::fromStdString(*p.errorCaption) : QString());
  error_->setVisible(p.errorCaption.has_value());
  logs_->setOn(state.includeLogs);
  included_->setExpanded(state.showsIncluded);
  if (includedCaption_) includedCaption_->setText(QString::fromStdString(p.includedText));
  footer_->setText(p.footerCaption ? QString::fromStdString(*p.footerCaption) : QString());
  footer_->setVisible(p.footerCaption.has_value());
  send_->setVisible(!p.showsSpinner);
  sending_->setVisible(p.showsSpinner);
  send_->setEnabled(p.sendEnabled);

  if (state.reference != bannerReference_) {
    bannerReference_ = state.reference;
    if (banner_) {
      banner_->hide();
      banner_->deleteLater();
      banner_ = nullptr;
    }
    if (state.reference) {
      const std::string reference = *state.reference;
      banner_ = new design::HUDBanner(
          {design::BannerKind::success, QString::fromStdString(*p.bannerTitle),
           tr("Mention it if you contact support."), tr("Copy"),
           [this, reference] { model_->copyReference(reference); }, nullptr},
          this);
      bannerSlot_->addWidget(banner_);
    }
  }
}

}  // namespace quendix::settings
