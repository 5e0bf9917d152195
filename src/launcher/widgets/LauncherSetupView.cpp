#include "launcher/widgets/LauncherSetupView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "launcher/LauncherTexts.h"
#include "launcher/presentation/LauncherPresentation.h"
#include "launcher/widgets/LauncherHiddenKeys.h"
#include "launcher/widgets/LauncherLayout.h"
#include "launcher/widgets/LauncherMarkTile.h"
#include "launcher/widgets/LauncherText.h"
#include "launcher/widgets/LauncherWatch.h"

namespace quendix::launcher {

using namespace design;

namespace {

// A step's mark: a check on an `okBg` disc when done, else an empty ring.
class StepIndicator final : public QWidget {
 public:
  StepIndicator(bool done, QWidget* parent) : QWidget(parent), done_(done) { setFixedSize(22, 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const HUDPalette& hud = hudPaletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (done_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(toQColor(hud.okBg));
      painter.drawEllipse(QRectF(rect()));
      paintGlyph(painter, HUDIcon::check, QRectF(5, 5, 12, 12), 3, toQColor(hud.ok));
    } else {
      painter.setPen(QPen(toQColor(hud.faint), 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
  }

 private:
  bool done_;
};

HUDButtonStyle buttonStyle(HUDButtonStyle::Kind kind, double height, bool fullWidth) {
  return {kind, height, 12, 12, 8, 13, Theme::FontWeight::medium, 6, fullWidth, 0.4};
}

}  // namespace

struct LauncherSetupView::Watch {
  LauncherWatch fields;
};

LauncherSetupView::StepRow::StepRow(const LauncherSetupStep& step, bool current,
                                    LauncherModel& model, QWidget* parent)
    : QWidget(parent), current_(current) {
  setMinimumHeight(44);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(10);
  row->addWidget(new StepIndicator(step.isDone, this), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  auto* title = new LauncherText(QString::fromStdString(step.title),
                                 designFont(13, Theme::FontWeight::medium), &HUDPalette::fg, this);
  column->addWidget(title);
  column->addWidget(
      new HUDCaption(QString::fromStdString(step.detail), std::nullopt, 12, 16, this));
  row->addLayout(column, 1);
  if (!step.isDone) {
    auto* modelPtr = &model;
    button_ = new HUDButton(
        QString::fromStdString(step.actionTitle),
        buttonStyle(current ? HUDButtonStyle::Kind::primary : HUDButtonStyle::Kind::outline, 28,
                    false),
        [modelPtr, id = step.id] { modelPtr->actions.setupStep(id); }, this);
    row->addWidget(button_, 0, Qt::AlignVCenter);
  }
  setAccessibleName(QString::fromStdString(setupStepSpokenLabel(step.title, step.isDone)));
}

void LauncherSetupView::StepRow::paintEvent(QPaintEvent*) {
  if (!current_) return;
  const HUDPalette& hud = hudPaletteOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(hud.panel2));
  const QRectF box(rect());
  painter.drawPath(roundedRectPath(box, 8));
  strokeInside(painter, box, 8, 1, toQColor(hud.border));
}

LauncherSetupView::LauncherSetupView(LauncherModel& model, QWidget* parent)
    : QWidget(parent), model_(model), watch_(std::make_unique<Watch>()) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(14, 22, 14, 14);
  page->setSpacing(14);

  auto* header = new QWidget(this);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(8, 0, 8, 0);
  headerColumn->setSpacing(8);
  headerColumn->addWidget(new LauncherMarkTile(header), 0, Qt::AlignHCenter);
  headerColumn->addWidget(
      new LauncherText(QStringLiteral("Finish setting up Quendix"),
                       designFont(17, Theme::FontWeight::semibold), &HUDPalette::fg, header),
      0, Qt::AlignHCenter);
  count_ = new HUDCaption(QString(), std::nullopt, 13, 19, header);
  count_->setAlignment(Qt::AlignHCenter);
  headerColumn->addWidget(count_);
  page->addWidget(header);

  steps_ = new QWidget(this);
  auto* stepsColumn = new QVBoxLayout(steps_);
  stepsColumn->setContentsMargins(0, 0, 0, 0);
  stepsColumn->setSpacing(2);
  page->addWidget(steps_);

  auto* footer = new QWidget(this);
  auto* footerColumn = new QVBoxLayout(footer);
  footerColumn->setContentsMargins(0, 4, 0, 0);
  footerColumn->setSpacing(6);
  auto* modelPtr = &model_;
  finish_ = new HUDButton(
      QStringLiteral("Open the full setup window"),
      buttonStyle(HUDButtonStyle::Kind::ghost, 32, true),
      [modelPtr] { modelPtr->actions.finishSetup(); }, footer);
  footerColumn->addWidget(finish_);
  auto* note =
      new HUDCaption(QString::fromUtf8(LauncherTexts::setupFooter), std::nullopt, 12, 16, footer);
  note->setAlignment(Qt::AlignHCenter);
  footerColumn->addWidget(note);
  page->addWidget(footer);
  addEdgeDivider(footer, DividerEdge::top);

  makeHiddenCloseButton([modelPtr] { modelPtr->actions.close(); }, this);

  watch_->fields.on([this] { rebuildSteps(); }, model_.setupSteps);
  rebuildSteps();
}

LauncherSetupView::~LauncherSetupView() = default;

void LauncherSetupView::rebuildSteps() {
  const auto steps = model_.setupSteps.value();
  const SetupStepsPresentation p = setupStepsPresentation(steps);
  count_->setText(QString::fromStdString(setupStepsLeftText(p.remaining)));
  count_->updateGeometry();
  for (StepRow* row : rows_) {
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  for (const auto& step : steps) {
    auto* row = new StepRow(step, p.currentStepID == step.id, model_, steps_);
    steps_->layout()->addWidget(row);
    row->show();
    rows_.push_back(row);
  }
}

}  // namespace quendix::launcher
