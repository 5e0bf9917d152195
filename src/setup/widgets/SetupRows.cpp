#include "setup/widgets/SetupRows.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "design/widgets/Cards.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/InfoButton.h"
#include "design/widgets/ListItems.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/StatusWell.h"
#include "design/widgets/Wells.h"
#include "setup/widgets/PaletteColor.h"

namespace quendix::setup {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

using M = SetupRowMetrics;

}  // namespace

SetupRowWidget::SetupRowWidget(const SetupRowContent& content, QWidget* accessory, QWidget* below,
                               QWidget* parent)
    : QWidget(parent), accessory_(accessory), below_(below) {
  auto* outer = new QVBoxLayout(this);
  design::hudSettingsRowFrame(this, {M::insetTop, M::insetLeading, M::insetBottom, M::insetTrailing});
  outer->setSpacing(static_cast<int>(M::belowGap));

  textPart_ = new QWidget;
  auto* text = new QHBoxLayout(textPart_);
  text->setContentsMargins(0, 0, 0, 0);
  text->setSpacing(static_cast<int>(M::wellGap));
  text->addWidget(new design::HUDStatusWell(content.well), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(static_cast<int>(M::subtitleGap));
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(static_cast<int>(M::titleLineGap));
  auto* title = new design::HUDText(
      qs(content.title), design::designFont(M::titleFontSize, design::Theme::FontWeight::medium), 0);
  titleLine->addWidget(title, 0, Qt::AlignVCenter);
  if (content.badge) {
    titleLine->addWidget(new design::HUDBadge(qs(*content.badge), content.badgeOutlined), 0,
                         Qt::AlignVCenter);
  }
  if (content.info) {
    titleLine->addWidget(new design::HUDInfoButton(qs(content.title), qs(*content.info)), 0,
                         Qt::AlignVCenter);
  }
  titleLine->addStretch(1);
  column->addLayout(titleLine);
  if (content.subtitle) {
    subtitle_ = new design::HUDCaption(qs(*content.subtitle), std::nullopt, M::subtitleFontSize,
                                       M::subtitleLineHeight);
    if (content.subtitleTone == SubtitleTone::warn) {
      auto* caption = subtitle_;
      followHUDColor(
          caption, [](const design::HUDPalette& hud) { return hud.warn; },
          [caption](const QColor& color) { caption->setTextColor(color); });
    }
    subtitle_->setMinimumWidth(0);
    column->addWidget(subtitle_);
  }
  text->addLayout(column, 1);
  // Well and texts are one element for a screen reader.
  textPart_->setAccessibleName(content.spokenLabel
                                   ? qs(*content.spokenLabel)
                                   : qs(content.title) +
                                         (content.subtitle ? ", " + qs(*content.subtitle) : ""));

  auto* mainLine = new QWidget;
  if (!accessory_) accessory_ = new QWidget;
  new design::DSAccessoryRowLayout(textPart_, accessory_, M::accessorySpacing, M::stackedIndent,
                                   mainLine);
  outer->addWidget(mainLine);
  if (below_) {
    auto* belowLine = new QHBoxLayout;
    belowLine->setContentsMargins(static_cast<int>(M::belowIndent), 0, 0, 0);
    belowLine->addWidget(below_);
    outer->addLayout(belowLine);
  }
}

SetupSkeletonRow::SetupSkeletonRow(bool reduceMotion, QWidget* parent)
    : QWidget(parent), reduceMotion_(reduceMotion) {
  auto* outer = new QVBoxLayout(this);
  design::hudSettingsRowFrame(this, {M::insetTop, M::insetLeading, M::insetBottom, M::insetTrailing});
  holder_ = new QWidget;
  outer->addWidget(holder_);
  // The blocks take the palette's `seg`; made again when the palette changes.
  followHUDColor(
      this, [](const design::HUDPalette& hud) { return hud.seg; },
      [this](const QColor& color) {
        if (color != shownColor_) build(color);
      });
}

void SetupSkeletonRow::build(const QColor& color) {
  using SM = SetupSkeletonMetrics;
  shownColor_ = color;
  // A palette change is being handed down the tree: the old blocks go
  // later, not under its feet.
  for (auto* old : blocks_) {
    old->hide();
    old->deleteLater();
  }
  blocks_.clear();
  delete holder_->layout();
  auto* line = new QHBoxLayout(holder_);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(static_cast<int>(SM::wellGap));
  const auto seg = design::hudPaletteOf(this).seg;
  auto block = [&](const SM::Block& b) {
    auto* s = new design::DSSkeleton(b.width, b.height, b.cornerRadius, seg);
    s->setReduceMotion(reduceMotion_);
    blocks_.push_back(s);
    return s;
  };
  line->addWidget(block(SM::well), 0, Qt::AlignVCenter);
  auto* bars = new QVBoxLayout;
  bars->setSpacing(static_cast<int>(SM::barGap));
  bars->addWidget(block(SM::title));
  bars->addWidget(block(SM::subtitle));
  line->addLayout(bars);
  line->addStretch(1);
}

SetupPermissionRowWidget::SetupPermissionRowWidget(SetupPermission permission,
                                                   SetupPermissionStatus status, bool isNextStep,
                                                   bool suggestsRestart,
                                                   std::function<void()> onAct,
                                                   std::function<void()> onRestart,
                                                   QWidget* parent)
    : QWidget(parent),
      presentation_(presentPermissionRow(permission, status, isNextStep, suggestsRestart)) {
  using Row = SetupPermissionRowPresentation;
  QWidget* accessory = nullptr;
  if (const auto* text = std::get_if<Row::StatusText>(&presentation_.accessory)) {
    auto* label = new QLabel(qs(text->text));
    label->setFont(design::designFont(text->fontSize, text->weight));
    const auto tone = text->tone;
    followHUDColor(
        label,
        [tone](const design::HUDPalette& hud) {
          return tone == Row::StatusText::Tone::ok ? hud.ok : hud.muted;
        },
        [label](const QColor& color) {
          QPalette palette = label->palette();
          palette.setColor(QPalette::WindowText, color);
          label->setPalette(palette);
        });
    accessory = label;
  } else {
    const auto& b = std::get<Row::Button>(presentation_.accessory);
    auto action = b.calls == Row::Button::Calls::act ? onAct : onRestart;
    auto* button = new design::HUDButton(qs(b.title), b.style, [action] {
      if (action) action();
    });
    button->setProperty("setupDefault", b.isDefault);
    button_ = button;
    accessory = button;
  }
  QWidget* below = nullptr;
  if (presentation_.showsRestartHint) {
    below = new QWidget;
    auto* hint = new QHBoxLayout(below);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(4);
    hint->addWidget(new design::HUDCaption(QStringLiteral("Already allowed it?"), std::nullopt, 12, 16),
                    0, Qt::AlignVCenter);
    auto* link = new design::HUDLinkButton(QStringLiteral("Restart Quendix"), std::nullopt,
                                           [onRestart] {
                                             if (onRestart) onRestart();
                                           });
    link->setTitleFont(design::designFont(12, design::Theme::FontWeight::medium));
    hint->addWidget(link, 0, Qt::AlignVCenter);
    hint->addStretch(1);
    restartLink_ = link;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  row_ = new SetupRowWidget(presentation_.content, accessory, below);
  layout->addWidget(row_);
}

PermissionRowsView::PermissionRowsView(SetupPermissionsModel& model, SetupPermission permission,
                                       std::function<void()> relaunch, QWidget* parent)
    : QWidget(parent), model_(model), permission_(permission), relaunch_(std::move(relaunch)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuild();
  subscriptions_.push_back(model_.statuses.subscribeToChanges([this](const auto&) { rebuild(); }));
  subscriptions_.push_back(
      model_.suggestsScreenRestart.subscribeToChanges([this](const auto&) { rebuild(); }));
}

void PermissionRowsView::rebuild() {
  const auto statuses = model_.statuses.value();
  const auto it = statuses.find(permission_);
  const auto status = it == statuses.end() ? SetupPermissionStatus::checking : it->second;
  const bool suggests =
      permission_ == SetupPermission::screenRecording && model_.suggestsScreenRestart.value();
  auto* next = new SetupPermissionRowWidget(
      permission_, status, false, suggests, [this] { model_.request(permission_); },
      [this] {
        if (relaunch_) relaunch_();
      });
  if (current_) {
    // The layout hands back the old row's item, which is ours to delete.
    delete layout()->replaceWidget(current_, next);
    current_->deleteLater();
  } else {
    layout()->addWidget(next);
  }
  current_ = next;
}

std::vector<QWidget*> makeSettingsPermissionRows(SetupPermissionsModel& model,
                                                 std::function<void()> relaunch) {
  std::vector<QWidget*> rows;
  for (auto p : allSetupPermissions()) rows.push_back(new PermissionRowsView(model, p, relaunch));
  return rows;
}

}  // namespace quendix::setup
