#include "shell/widgets/UpdateWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>

#include "design/panels/DSStandardWindow.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "design/widgets/Buttons.h"
#include "design/widgets/Cards.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "shell/AppUpdater.h"
#include "shell/ShellUpdateBridge.h"

namespace quendix {

namespace {

constexpr double kPadding = 24;
constexpr int kButtonGap = 8;
constexpr int kProgressSteps = 1000;

}  // namespace

UpdateStatusView::UpdateStatusView(AppUpdater& updater, std::function<void()> close,
                                   QWidget* parent)
    : QWidget(parent), updater_(updater) {
  using design::DSButton;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  auto* card = new design::DSCard(kPadding);
  outer->addWidget(card);
  outer->addStretch(1);

  header_ = new design::DSCardHeader(QString(), QString());
  card->contentLayout()->addWidget(header_);

  bar_ = new QProgressBar;
  bar_->setRange(0, kProgressSteps);
  bar_->setTextVisible(false);
  bar_->setMaximumHeight(6);
  bar_->setAccessibleName(QString::fromUtf8(UpdateWindowPresentation::kProgressLabel));
  card->contentLayout()->addWidget(bar_);
  spinner_ = new design::DSSpinner(20, 2);
  card->contentLayout()->addWidget(spinner_, 0, Qt::AlignLeft);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kButtonGap);
  buttons->addStretch(1);
  tryAgain_ = new DSButton(QString::fromUtf8(UpdateWindowPresentation::kTryAgainTitle),
                           {design::ButtonVariant::primary, design::Theme::ControlSize::md},
                           [this] { updater_.checkNow(); });
  close_ = new DSButton(QString::fromUtf8(UpdateWindowPresentation::kCloseTitle),
                        {design::ButtonVariant::outline, design::Theme::ControlSize::md},
                        std::move(close));
  buttons->addWidget(tryAgain_, 0, Qt::AlignVCenter);
  buttons->addWidget(close_, 0, Qt::AlignVCenter);
  card->contentLayout()->addLayout(buttons);

  statusSubscription_ = updater_.status.subscribeToChanges([this](const auto&) { refresh(); });
  requiredSubscription_ = updater_.isUpdateRequired.subscribeToChanges([this](bool) { refresh(); });
  refresh();
}

void UpdateStatusView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Token colours follow the window's scheme.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refresh();
}

void UpdateStatusView::refresh() {
  using Progress = UpdateWindowPresentation::Progress;
  const auto shown = updateWindowPresentation(
      updater_.status.value(), updater_.isUpdateRequired.value(), updater_.shortVersion());
  header_->titleLabel()->setText(QString::fromStdString(shown.title));
  if (QLabel* description = header_->descriptionLabel())
    description->setText(QString::fromStdString(shown.message));

  bar_->setVisible(shown.progress == Progress::bar);
  bar_->setValue(static_cast<int>(shown.fraction * kProgressSteps + 0.5));
  QPalette palette = bar_->palette();
  palette.setColor(QPalette::Highlight,
                   design::tokenColor(design::Theme::ColorToken::primary, this));
  bar_->setPalette(palette);

  spinner_->setVisible(shown.progress == Progress::spinner);
  spinner_->setColor(design::tokenColor(design::Theme::ColorToken::mutedForeground, this));
  tryAgain_->setVisible(shown.showsTryAgain);
}

UpdateWindow::UpdateWindow(AppUpdater& updater, std::shared_ptr<AppearanceSource> appearance,
                           UserDefaults* defaults)
    : updater_(updater), defaults_(defaults), appearance_(std::move(appearance)) {}

UpdateWindow::~UpdateWindow() = default;

void UpdateWindow::show() {
  if (!window_) {
    using design::DSStandardWindow;
    const DSStandardWindow::Options options =
        DSStandardWindow::options(DSStandardWindow::Kind::updateStatus);
    auto target = std::make_shared<std::weak_ptr<DSStandardWindow>>();
    window_ = design::makeStandardWindow(
        options,
        [&] {
          view_ = new UpdateStatusView(updater_, [target] {
            if (auto window = target->lock()) window->host().close();
          });
          return view_;
        },
        appearance_, defaults_, nullptr);
    *target = window_;
  }
  // The frame it had stays; the window comes forward and takes the keyboard.
  window_->host().makeKeyAndOrderFront();
}

QWidget* UpdateWindow::widget() const {
  return window_ ? design::standardWindowWidget(*window_) : nullptr;
}

}  // namespace quendix
