#include "upload/ui/widgets/UploadCardWidgets.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/StatusMark.h"
#include "upload/ui/UploadCardLayout.h"

namespace quendix {

namespace {

using design::Theme::FontWeight;

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

QLabel* textLabel(const QString& text, double size, FontWeight weight, QWidget* parent,
                  bool wraps = true) {
  auto* label = new QLabel(text, parent);
  label->setFont(design::designFont(size, weight));
  label->setWordWrap(wraps);
  label->setTextFormat(Qt::PlainText);
  return label;
}

void colour(QLabel* label, design::Color color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, design::toQColor(color));
  label->setPalette(palette);
}

design::HUDButtonStyle styleOf(const CardButton& button) {
  return {button.kind,
          button.height,
          button.horizontalPadding,
          button.horizontalPadding,
          8,
          13,
          FontWeight::medium,
          6,
          false,
          0.4};
}

// The card's width, and the height its wrapped texts need at that width.
QSize fittingSize(const QWidget& widget) {
  const int width = static_cast<int>(kUploadCardWidth);
  auto* layout = widget.layout();
  if (!layout) return {width, 0};
  layout->activate();
  const int height =
      layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
  return {width, height};
}

}  // namespace

ProgressTrackWidget::ProgressTrackWidget(QWidget* parent) : QWidget(parent) {
  setFixedHeight(static_cast<int>(kTrackHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressTrackWidget::setProgress(double progress, bool reduceMotion) {
  const double target = clampedTrackProgress(progress);
  if (animation_) animation_->stop();
  if (reduceMotion || !isVisible()) {
    shown_ = target;
    update();
    return;
  }
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(shown_);
  animation->setEndValue(target);
  animation->setDuration(static_cast<int>(trackAnimationSeconds(false) * 1000));
  animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shown_ = value.toDouble();
    update();
  });
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ProgressTrackWidget::paintEvent(QPaintEvent*) {
  const auto& hud = design::hudPaletteOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(design::toQColor(hud.track));
  painter.drawRoundedRect(QRectF(0, 0, width(), kTrackHeight), kTrackRadius, kTrackRadius);
  const auto fill = trackFill(width(), shown_, layoutDirection() == Qt::RightToLeft);
  painter.setBrush(design::toQColor(hud.primary));
  painter.drawRoundedRect(QRectF(fill.x, 0, fill.width, kTrackHeight), kTrackRadius, kTrackRadius);
}

UploadNoticeWidget::UploadNoticeWidget(const QString& text, QWidget* parent) : QWidget(parent) {
  setFixedWidth(static_cast<int>(NoticeMetrics::width));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(static_cast<int>(NoticeMetrics::paddingLeading),
                          static_cast<int>(NoticeMetrics::paddingTop),
                          static_cast<int>(NoticeMetrics::paddingTrailing),
                          static_cast<int>(NoticeMetrics::paddingBottom));
  row->setSpacing(static_cast<int>(NoticeMetrics::spacing));
  row->addWidget(
      new design::HUDStatusMark(design::HUDStatusTone::info, design::HUDIcon::infoMark, this), 0,
      Qt::AlignVCenter);
  label_ = textLabel(text, NoticeMetrics::fontSize, FontWeight::semibold, this);
  row->addWidget(label_, 1);
  setAccessibleName(text);
  adjustSize();
}

QSize UploadNoticeWidget::sizeHint() const {
  return fittingSize(*this);
}

UploadCardWidget::UploadCardWidget(UploadCardModel& model, std::weak_ptr<const void> owner,
                                   QWidget* parent)
    : QWidget(parent), model_(model), owner_(std::move(owner)) {
  setFixedWidth(static_cast<int>(kUploadCardWidth));
  setFocusPolicy(Qt::StrongFocus);
  layout_ = new QVBoxLayout(this);
  const auto redraw = [this](const auto&) { rebuild(); };
  subscriptions_.push_back(model_.phase.subscribeToChanges(redraw));
  subscriptions_.push_back(model_.title.subscribeToChanges(redraw));
  subscriptions_.push_back(model_.destination.subscribeToChanges(redraw));
  subscriptions_.push_back(model_.note.subscribeToChanges(redraw));
  subscriptions_.push_back(model_.isSlow.subscribeToChanges(redraw));
  subscriptions_.push_back(model_.isConfirmingDelete.subscribeToChanges(redraw));
  subscriptions_.push_back(model_.primaryDisabledReason.subscribeToChanges(redraw));
  subscriptions_.push_back(model_.openedInBrowser.subscribeToChanges(redraw));
  subscriptions_.push_back(model_.notOpened.subscribeToChanges(redraw));
  subscriptions_.push_back(model_.isCompact.subscribeToChanges(redraw));
  rebuild();
}

QSize UploadCardWidget::sizeHint() const {
  return fittingSize(*this);
}

void UploadCardWidget::perform(CardAction action) {
  // A card still fading out may outlive its job.
  if (action == CardAction::more || owner_.expired()) return;
  performCardAction(model_, action);
}

void UploadCardWidget::keyPressEvent(QKeyEvent* event) {
  std::optional<CardKey> key;
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      modifiers == Qt::NoModifier) {
    key = CardKey::returnKey;
  } else if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    key = CardKey::escape;
  } else if (event->key() == Qt::Key_C && modifiers == Qt::ControlModifier) {
    key = CardKey::copy;
  }
  if (key) {
    if (const auto action = actionForKey(content_, *key)) {
      perform(*action);
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void UploadCardWidget::rebuild() {
  auto next = uploadCardContent(UploadCardState::of(model_));
  if (track_ && percent_ && onlyProgressChanged(content_, next)) {
    // A progress report moves the bar (eased) and the line; nothing else.
    content_ = std::move(next);
    track_->setProgress(*content_.progress, reduceMotion_);
    track_->setAccessibleDescription(q(content_.progressValue));
    percent_->setText(q(content_.progressLine));
    return;
  }
  content_ = std::move(next);
  const auto phase = model_.phase.value();
  // A fresh body each time: the card has few children and changes seldom.
  if (body_) body_->deleteLater();
  track_ = nullptr;
  percent_ = nullptr;
  body_ = new QWidget(this);
  layout_->addWidget(body_);
  layout_->setContentsMargins(16, static_cast<int>(content_.paddingTop), 12,
                              static_cast<int>(content_.paddingBottom));
  setAccessibleName(q(content_.accessibilityLabel));

  const auto& hud = design::hudPaletteOf(this);
  auto* stack = new QVBoxLayout(body_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(content_.form == UploadCardContent::Form::deleteConfirmation ? 12 : 10);
  const design::HUDIconButton::Options iconOptions{26, 7, 14, 2};
  const auto addCaption = [&](QBoxLayout* into, const std::string& text, bool strong) {
    auto* caption = textLabel(q(text), 12, FontWeight::regular, body_);
    colour(caption, strong ? hud.fg2 : hud.muted);
    into->addWidget(caption);
  };

  if (content_.form == UploadCardContent::Form::compact) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(new design::HUDStatusMark(content_.mark->tone, content_.mark->icon, body_));
    auto* line = new QLabel(body_);
    line->setTextFormat(Qt::RichText);
    line->setFont(design::designFont(13, FontWeight::regular));
    line->setText("<b>" + q(content_.title).toHtmlEscaped() +
                  "</b><span style=\"color:" + design::toQColor(hud.muted).name() + "\"> · " +
                  q(content_.compactName).toHtmlEscaped() + "</span>");
    row->addWidget(line, 1);
    row->addWidget(new design::HUDIconButton(
        design::HUDIcon::link, "Copy link", iconOptions, [this] { perform(CardAction::copyLink); },
        body_));
    row->addWidget(new design::HUDIconButton(
        design::HUDIcon::close, "Close", iconOptions, [this] { perform(CardAction::hide); },
        body_));
    stack->addLayout(row);
  } else {
    // Header, or the confirmation's title block.
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    if (content_.spinner) {
      header->addWidget(new design::HUDSpinner(14, 2, design::toQColor(hud.muted), 0.2, body_));
    } else if (content_.mark) {
      header->addWidget(new design::HUDStatusMark(content_.mark->tone, content_.mark->icon, body_));
    }
    header->addWidget(textLabel(q(content_.title), 13, FontWeight::semibold, body_), 1);
    if (content_.headerButton) {
      auto* hide = new design::HUDButton(
          q(content_.headerButton->title), styleOf(*content_.headerButton),
          [this] { perform(CardAction::hide); }, body_);
      hide->setToolTip(q(content_.headerButton->toolTip.value_or("")));
      header->addWidget(hide);
    } else if (content_.closeLabel) {
      auto* close = new design::HUDIconButton(
          design::HUDIcon::close, q(*content_.closeLabel), iconOptions,
          [this] { perform(CardAction::hide); }, body_);
      header->addWidget(close);
    }
    stack->addLayout(header);

    auto* block = new QVBoxLayout();
    block->setSpacing(content_.form == UploadCardContent::Form::deleteConfirmation ? 3 : 2);
    if (content_.nameLine) {
      auto* name = textLabel(q(*content_.nameLine), 13, FontWeight::regular, body_, false);
      colour(name, hud.fg2);
      block->addWidget(name);
    }
    if (content_.body) addCaption(block, *content_.body, false);
    if (!content_.progress) {
      for (const auto& caption : content_.captions) addCaption(block, caption, false);
    }
    stack->addLayout(block);

    if (content_.progress) {
      track_ = new ProgressTrackWidget(body_);
      track_->setProgress(*content_.progress, true);
      track_->setAccessibleName("Upload progress");
      track_->setAccessibleDescription(q(content_.progressValue));
      stack->addWidget(track_);
      auto* line = new QHBoxLayout();
      line->setSpacing(8);
      percent_ = textLabel(q(content_.progressLine), 12, FontWeight::regular, body_, false);
      colour(percent_, hud.muted);
      line->addWidget(percent_, 1);
      if (content_.destination) {
        auto* where = textLabel(q(*content_.destination), 12, FontWeight::regular, body_, false);
        colour(where, hud.muted);
        line->addWidget(where);
      }
      stack->addLayout(line);
      for (const auto& caption : content_.captions) addCaption(stack, caption, true);
    }

    if (!content_.buttons.empty() || content_.moreButton) {
      auto* row = new QHBoxLayout();
      row->setSpacing(8);
      bool spaced = false;
      for (const auto& button : content_.buttons) {
        if (button.trailing && !spaced) {
          row->addStretch(1);
          spaced = true;
        }
        auto* made = new design::HUDButton(
            q(button.title), styleOf(button), [this, action = button.action] { perform(action); },
            body_);
        if (button.glyph) made->setIcon(design::HUDButton::Icon{*button.glyph, 14, 2});
        made->setEnabled(button.enabled);
        row->addWidget(made);
      }
      if (content_.moreButton) {
        if (phase.kind() == UploadCardModel::Phase::Kind::rejected) row->addStretch(1);
        CardButton look;
        look.kind = design::HUDButtonStyle::Kind::outline;
        look.horizontalPadding = 9;
        auto* more = new design::HUDButton(QString(), styleOf(look), nullptr, body_);
        more->setIcon(design::HUDButton::Icon{design::HUDIcon::more, 16, 2.4});
        more->setAccessibleName("More actions");
        QObject::connect(more, &QAbstractButton::clicked, this,
                         [this, more] { openMoreMenu(more); });
        row->addWidget(more);
      } else if (!spaced) {
        row->addStretch(1);
      }
      stack->addLayout(row);
    }
    if (content_.disabledReason) addCaption(stack, *content_.disabledReason, false);
  }
  adjustSize();
}

void UploadCardWidget::openMoreMenu(QWidget* anchor) {
  QMenu menu(this);
  menu.setMinimumWidth(static_cast<int>(kMoreMenuMinimumWidth));
  for (const auto& entry : moreMenuEntries(model_.phase.value().kind())) {
    if (entry.isSeparator) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(q(entry.title), this, [this, action = *entry.action] { perform(action); });
  }
  const auto point = moreMenuPoint(anchor->width(), anchor->layoutDirection() == Qt::RightToLeft);
  // Rows are captured before exec: the card may change while the menu is open.
  menu.exec(anchor->mapToGlobal(QPoint(static_cast<int>(point.x), static_cast<int>(point.y))));
}

}  // namespace quendix
