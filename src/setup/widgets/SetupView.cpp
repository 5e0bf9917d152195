#include "setup/widgets/SetupView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "design/widgets/CheckboxToggle.h"
#include "design/widgets/CrossFade.h"
#include "design/widgets/Disclosure.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDBanner.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/ListItems.h"
#include "design/widgets/Painting.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Wells.h"
#include "setup/SetupCopy.h"
#include "setup/widgets/PaletteColor.h"
#include "setup/widgets/SetupRows.h"

namespace quendix::setup {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QWidget* vbox(QWidget* parent, int spacing, QMargins margins = {}) {
  auto* w = new QWidget(parent);
  auto* l = new QVBoxLayout(w);
  l->setSpacing(spacing);
  l->setContentsMargins(margins);
  return w;
}

// The 48-point tile behind the product mark.
class MarkTile final : public QWidget {
 public:
  MarkTile() {
    setFixedSize(48, 48);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new design::QuendixMark(28), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(design::toQColor(design::hudPaletteOf(this).selBg));
    p.drawRoundedRect(rect(), 14, 14);
  }
};

// What the scroll area holds: as tall as its text wrapped at the width it
// has. The wrapped captions' own minimum heights follow whatever width they
// last had, taller than the page while rows are new, which showed a bar
// over empty space.
class ScrollHolder final : public QWidget {
 public:
  QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

QLabel* textLabel(const QString& text, double size, design::Theme::FontWeight weight) {
  auto* label = new QLabel(text);
  label->setFont(design::designFont(size, weight));
  label->setWordWrap(true);
  return label;
}

}  // namespace

SetupView::SetupView(SetupScreen& screen, std::string siteBase,
                     std::function<bool()> reduceMotion, QWidget* parent)
    : QWidget(parent),
      screen_(screen),
      siteBase_(std::move(siteBase)),
      reduceMotion_(std::move(reduceMotion)) {
  setObjectName(QStringLiteral("SetupView"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  // The band under the title bar; its divider shows once the column moved up.
  auto* band = new QWidget;
  band->setFixedHeight(static_cast<int>(SetupPageMetrics::toolbarBand));
  auto* bandLayout = new QVBoxLayout(band);
  bandLayout->setContentsMargins(0, 0, 0, 0);
  bandLayout->addStretch(1);
  topDivider_ = new design::HUDHDivider;
  topDivider_->setVisible(false);
  bandLayout->addWidget(topDivider_);
  page->addWidget(band);

  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new ScrollHolder;
  holder->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(holder);
  centring->setContentsMargins(0, 0, 0, 0);
  column_ = vbox(nullptr, static_cast<int>(SetupPageMetrics::sectionSpacing), {28, 6, 28, 28});
  column_->setMaximumWidth(static_cast<int>(SetupPageMetrics::maxContentWidth));
  centring->addWidget(column_, 1, Qt::AlignTop | Qt::AlignHCenter);
  scroll_->setWidget(holder);
  scroll_->viewport()->setAutoFillBackground(false);
  page->addWidget(scroll_, 1);
  // The user's own scrolling (wheel, keys, the bar) releases the anchor.
  connect(scroll_->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int) { anchorHolds_ = false; });
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    const bool scrolled = isScrolled(-static_cast<double>(value));
    if (topDivider_->isVisible() != scrolled) topDivider_->setVisible(scrolled);
  });

  auto* columnLayout = static_cast<QVBoxLayout*>(column_->layout());

  // Header.
  auto* header = new QWidget;
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(2, 0, 2, 0);
  headerLayout->setSpacing(14);
  headerLayout->addWidget(new MarkTile, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  auto* title = new design::HUDText(QStringLiteral("Set up Quendix"),
                                    design::designFont(17, design::Theme::FontWeight::semibold), 0);
  // Read as a heading, as the section labels are.
  title->setProperty("quendixHeading", true);
  followHUDColor(
      title, [](const design::HUDPalette& hud) { return hud.fg; },
      [title](const QColor& color) { title->setTextColor(color); });
  titles->addWidget(title);
  titles->addWidget(
      new design::HUDCaption(QStringLiteral("A few steps and you’re ready to record."), std::nullopt, 13, 19));
  progressRow_ = new QWidget;
  auto* progressLayout = new QHBoxLayout(progressRow_);
  progressLayout->setContentsMargins(0, 6, 0, 0);
  progressLayout->setSpacing(10);
  progress_ = new design::HUDProgressBar(0);
  progress_->setMaximumWidth(200);
  progressLayout->addWidget(progress_, 1, Qt::AlignVCenter);
  progressText_ = new design::HUDCaption({}, std::nullopt, 12, 16);
  progressLayout->addWidget(progressText_, 0, Qt::AlignVCenter);
  progressLayout->addStretch(1);
  titles->addWidget(progressRow_);
  headerLayout->addLayout(titles, 1);
  columnLayout->addWidget(header);

  // Account.
  auto* account = new design::HUDSettingsSection(QStringLiteral("Account"), std::nullopt);
  accountSlot_ = vbox(nullptr, 0);
  account->addRow(accountSlot_);
  accountSection_ = account;
  columnLayout->addWidget(account);

  // Permissions.
  auto* permissions = new design::HUDSettingsSection(QStringLiteral("Permissions"), std::nullopt);
  for (auto p : allSetupPermissions()) {
    auto* slot = vbox(nullptr, 0);
    permissions->addRow(slot);
    permissionSlots_[p] = slot;
  }
  columnLayout->addWidget(permissions);

  // The agreement.
  auto* agreement =
      new design::HUDSettingsSection(QStringLiteral("What Quendix records"), std::nullopt);
  auto* summaryRow = vbox(nullptr, 8);
  design::hudSettingsRowFrame(summaryRow, {14, 14, 12, 14});
  auto* summary =
      new design::HUDText(QString::fromUtf8(SetupCopy::kAgreementSummary),
                          design::designFont(13, design::Theme::FontWeight::regular), 3);
  followHUDColor(
      summary, [](const design::HUDPalette& hud) { return hud.fg2; },
      [summary](const QColor& color) { summary->setTextColor(color); });
  summaryRow->layout()->addWidget(summary);
  auto* details = new design::HUDDisclosure(
      QStringLiteral("Read the details"),
      screen_.stateOverride() && screen_.stateOverride()->showsDetails.value(),
      [] {
        auto* content = vbox(nullptr, 10, {0, 4, 0, 2});
        for (const auto& detail : SetupCopy::agreementDetails()) {
          auto* item = vbox(nullptr, 2);
          item->layout()->addWidget(
              textLabel(qs(detail.title), 13, design::Theme::FontWeight::medium));
          item->layout()->addWidget(new design::HUDCaption(qs(detail.body), std::nullopt, 12, 16));
          content->layout()->addWidget(item);
        }
        return content;
      },
      nullptr);
  details->setReduceMotion(reduceMotion_ && reduceMotion_());
  details->setContentsMargins(-2, 0, 0, 0);
  summaryRow->layout()->addWidget(details);
  agreement->addRow(summaryRow);

  auto* agreeRow = vbox(nullptr, 6);
  design::hudSettingsRowFrame(agreeRow, {12, 14, 8, 14});
  agreement_ = new design::HUDCheckbox(QString::fromUtf8(SetupCopy::kAgreementCheckbox));
  agreement_->setAccessibleName(QString::fromUtf8(SetupCopy::kAgreementSpoken));
  // The box shows what the next snapshot says, never its own click.
  connect(agreement_, &QAbstractButton::clicked, this, [this](bool checked) {
    agreement_->setChecked(!checked);
    if (const auto& set = screen_.actions().setAgreed) set(checked);
  });
  agreeRow->layout()->addWidget(agreement_);
  auto* links = new QWidget;
  auto* linksLayout = new QHBoxLayout(links);
  linksLayout->setContentsMargins(24, 0, 0, 0);
  linksLayout->setSpacing(6);
  bool first = true;
  for (const auto& link : agreementLinks()) {
    if (!first) {
      auto* dot = textLabel(QStringLiteral("·"), 12, design::Theme::FontWeight::regular);
      dot->setAccessibleName({});
      followHUDColor(
          dot, [](const design::HUDPalette& hud) { return hud.faint; },
          [dot](const QColor& color) {
            QPalette palette = dot->palette();
            palette.setColor(QPalette::WindowText, color);
            dot->setPalette(palette);
          });
      linksLayout->addWidget(dot);
    }
    first = false;
    const std::string url = siteBase_ + link.path;
    auto* button = new design::HUDLinkButton(qs(link.title), std::nullopt, [this, url] {
      if (const auto& open = screen_.actions().openLink) open(url);
    });
    button->setTitleFont(design::designFont(12, design::Theme::FontWeight::regular));
    linksLayout->addWidget(button);
  }
  linksLayout->addStretch(1);
  agreeRow->layout()->addWidget(links);
  agreement->addRow(agreeRow);
  agreementSection_ = agreement;
  columnLayout->addWidget(agreement);
  columnLayout->addStretch(1);

  page->addWidget(new design::HUDHDivider);

  // Footer.
  auto* footerHolder = new QWidget;
  auto* footerCentring = new QHBoxLayout(footerHolder);
  footerCentring->setContentsMargins(0, 0, 0, 0);
  auto* footer = new QWidget;
  footer->setMaximumWidth(static_cast<int>(SetupPageMetrics::maxContentWidth));
  auto* footerLayout = new QHBoxLayout(footer);
  footerLayout->setContentsMargins(30, 14, 30, 14);
  footerLayout->setSpacing(12);
  footerLead_ = new QWidget;
  auto* leadLayout = new QHBoxLayout(footerLead_);
  leadLayout->setContentsMargins(0, 0, 0, 0);
  footerLayout->addWidget(footerLead_);
  footerLayout->addSpacing(8);
  footerLayout->addStretch(1);
  openRecorder_ = new design::HUDButton(
      QStringLiteral("Open the recorder"),
      {design::HUDButtonStyle::Kind::primary, 32, 12, 12, 8, 13, design::Theme::FontWeight::medium,
       6, false, 0.4},
      [this] {
        if (const auto& open = screen_.actions().openRecorder) open();
      });
  footerLayout->addWidget(openRecorder_);
  footerCentring->addWidget(footer, 1, Qt::AlignHCenter);
  page->addWidget(footerHolder);

  // Return presses the page's one default button, when there is one.
  auto press = [this] {
    if (defaultButton_ && defaultButton_->isEnabled()) defaultButton_->click();
  };
  returnShortcut_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
  returnShortcut_->setContext(Qt::WindowShortcut);
  connect(returnShortcut_, &QShortcut::activated, this, press);
  enterShortcut_ = new QShortcut(QKeySequence(Qt::Key_Enter), this);
  enterShortcut_->setContext(Qt::WindowShortcut);
  connect(enterShortcut_, &QShortcut::activated, this, press);

  render();
  changes_ = screen_.changed.connect([this] { render(); });
}

SetupView::~SetupView() { changes_ = {}; }

void SetupView::replaceIn(QWidget* slot, QWidget* content) {
  auto* layout = slot->layout();
  while (auto* item = layout->takeAt(0)) {
    if (auto* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  layout->addWidget(content);
}

void SetupView::render() {
  const auto state = screen_.state();
  // An equal snapshot changes nothing, so focus and open popovers stay.
  if (lastState_ == state) return;
  lastState_ = state;
  // Every change of the page eases in, as one.
  if (rendered_ && !(reduceMotion_ && reduceMotion_()))
    design::crossFade(
        scroll_->viewport(),
        std::chrono::milliseconds(static_cast<int>(SetupPageMetrics::animationSeconds * 1000)));
  const auto page = presentSetupPage(state);
  defaultButton_ = nullptr;

  progress_->setReduceMotion(reduceMotion_ && reduceMotion_());
  progress_->setFraction(page.progressFraction);
  progressText_->setText(qs(page.progressText));
  progressRow_->setAccessibleName(qs(page.progressText));
  agreement_->setChecked(state.hasAgreed);

  renderAccount(state);
  renderPermissions(state);
  renderFooter(page);

  using Default = SetupPagePresentation::DefaultButton;
  if (page.defaultButton == Default::openRecorder) defaultButton_ = openRecorder_;
  // The account and permission rows marked their default button.
  if (page.defaultButton == Default::signIn || page.defaultButton == Default::permission) {
    QWidget* target = page.nextStep ? targetOf(*page.nextStep) : nullptr;
    if (target) {
      for (auto* button : target->findChildren<QAbstractButton*>()) {
        if (button->property("setupDefault").toBool()) defaultButton_ = button;
      }
    }
  }
  returnShortcut_->setEnabled(defaultButton_ != nullptr);
  enterShortcut_->setEnabled(defaultButton_ != nullptr);

  const auto previous = shownNext_;
  shownNext_ = page.nextStep;
  // Only a change seen on screen scrolls; the page comes on screen with
  // whatever step is next then.
  if (rendered_ && isVisible() && page.nextStep && previous != page.nextStep) {
    const auto step = *page.nextStep;
    // After the new rows have been laid out.
    QTimer::singleShot(0, this, [this, step] { scrollTo(step, true); });
  }
  rendered_ = true;
}

void SetupView::renderAccount(const SetupState& state) {
  using Form = SetupAccountSection::Form;
  const auto section = presentAccountSection(state, screen_.webBase());
  const bool reduce = reduceMotion_ && reduceMotion_();
  const auto& actions = screen_.actions();
  auto* content = vbox(nullptr, 0);
  QWidget* row = nullptr;
  switch (section.form) {
    case Form::skeleton:
      row = new SetupSkeletonRow(reduce);
      break;
    case Form::signedIn: {
      auto* block = new QWidget;
      auto* blockLayout = new QVBoxLayout(block);
      blockLayout->setContentsMargins(0, 0, 0, 0);
      blockLayout->setSpacing(0);
      if (section.workspaceName) {
        auto* name = textLabel(qs(*section.workspaceName), 12, design::Theme::FontWeight::regular);
        name->setWordWrap(false);
        name->setAlignment(Qt::AlignRight);
        blockLayout->addWidget(name, 0, Qt::AlignRight);
      }
      blockLayout->addWidget(new design::HUDLinkButton(QStringLiteral("Switch account"), std::nullopt,
                                                       [&actions] {
                                                         if (actions.switchAccount) actions.switchAccount();
                                                       }),
                             0, Qt::AlignRight);
      row = new SetupRowWidget(section.content, block, nullptr);
      break;
    }
    case Form::waiting: {
      auto* controls = new QWidget;
      auto* c = new QHBoxLayout(controls);
      c->setContentsMargins(0, 4, 0, 0);
      c->setSpacing(8);
      auto style = setupStepButtonStyle(false);
      if (section.offersCopyFirst) {
        auto* copy = new design::HUDButton(QStringLiteral("Copy sign-in link"),
                                           setupStepButtonStyle(true), [&actions] {
                                             if (actions.copySignInLink) actions.copySignInLink();
                                           });
        copy->setProperty("setupDefault", true);
        c->addWidget(copy);
      }
      c->addWidget(new design::HUDButton(QStringLiteral("Open browser again"), style, [&actions] {
        if (actions.openBrowserAgain) actions.openBrowserAgain();
      }));
      style.kind = design::HUDButtonStyle::Kind::ghost;
      c->addWidget(new design::HUDButton(QStringLiteral("Cancel"), style, [&actions] {
        if (actions.cancelSignIn) actions.cancelSignIn();
      }));
      c->addSpacing(8);
      c->addStretch(1);
      if (!section.offersCopyFirst) {
        auto* copy = new design::HUDLinkButton(QStringLiteral("Copy sign-in link"), std::nullopt,
                                               [&actions] {
                                                 if (actions.copySignInLink)
                                                   actions.copySignInLink();
                                               });
        copy->setTitleFont(design::designFont(12, design::Theme::FontWeight::medium));
        c->addWidget(copy);
      }
      row = new SetupRowWidget(section.content, nullptr, controls);
      break;
    }
    case Form::signIn: {
      auto* button = new design::HUDButton(QStringLiteral("Sign in"), *section.signInButton, [&actions] {
        if (actions.signIn) actions.signIn();
      });
      button->setProperty("setupDefault", section.signInIsDefault);
      row = new SetupRowWidget(section.content, button, nullptr);
      break;
    }
  }
  row->setObjectName(QStringLiteral("setupAccountRow"));
  accountRow_ = row;
  content->layout()->addWidget(row);
  if (section.banner) {
    design::HUDBanner::Content banner;
    banner.kind = section.banner->kind;
    banner.title = qs(section.banner->title);
    if (section.banner->dismissible) {
      banner.onDismiss = [&actions] {
        if (actions.dismissNotice) actions.dismissNotice();
      };
    }
    auto* bannerRow = vbox(nullptr, 0);
    design::hudSettingsRowFrame(bannerRow, {12, 12, 12, 12});
    bannerRow->layout()->addWidget(new design::HUDBanner(banner));
    bannerRow->setObjectName(QStringLiteral("setupAccountBanner"));
    content->layout()->addWidget(bannerRow);
  }
  replaceIn(accountSlot_, content);
}

void SetupView::renderPermissions(const SetupState& state) {
  const bool reduce = reduceMotion_ && reduceMotion_();
  const auto next = state.nextStep();
  const auto& actions = screen_.actions();
  for (auto p : allSetupPermissions()) {
    QWidget* row = nullptr;
    if (state.isLoading) {
      row = new SetupSkeletonRow(reduce);
    } else {
      row = new SetupPermissionRowWidget(
          p, state.status(p), next == SetupStep::permission(p),
          p == SetupPermission::screenRecording && state.suggestsScreenRestart,
          [&actions, p] {
            if (actions.permission) actions.permission(p);
          },
          [&actions, p] {
            if (actions.restart) actions.restart(p);
          });
    }
    row->setObjectName(QString::fromUtf8(rawValue(p).data(), static_cast<int>(rawValue(p).size())));
    replaceIn(permissionSlots_.at(p), row);
    permissionRows_[p] = row;
  }
}

void SetupView::renderFooter(const SetupPagePresentation& page) {
  auto* lead = new QWidget;
  auto* l = new QHBoxLayout(lead);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(6);
  nextLink_ = nullptr;
  if (page.nextStep) {
    const auto step = *page.nextStep;
    auto* link = new design::HUDLinkButton(qs(*page.nextStepLink), std::nullopt, [this, step] {
      scrollTo(step, true);
    });
    link->setAccessibleDescription(QStringLiteral("Shows this step"));
    l->addWidget(link);
    nextLink_ = link;
  } else {
    auto* glyph = new design::HUDGlyph(design::HUDIcon::circleCheck, 16, 2);
    followHUDColor(
        glyph, [](const design::HUDPalette& hud) { return hud.ok; },
        [glyph](const QColor& color) { glyph->setColor(color); });
    glyph->setAccessibleName({});
    l->addWidget(glyph);
    // One line beside the footer's buttons: a wrapping label there is
    // squeezed to a narrow column.
    QLabel* ready =
        textLabel(QStringLiteral("You’re ready to record"), 13, design::Theme::FontWeight::medium);
    ready->setWordWrap(false);
    l->addWidget(ready);
  }
  replaceIn(footerLead_, lead);
  openRecorder_->setEnabled(page.openRecorderEnabled);
}

QWidget* SetupView::targetOf(const SetupStep& step) const {
  switch (step.kind()) {
    case SetupStep::Kind::signIn:
      return accountSection_;
    case SetupStep::Kind::permission:
      return permissionSlots_.at(*step.permission());
    case SetupStep::Kind::agreement:
      return agreementSection_;
  }
  return nullptr;
}

QWidget* SetupView::topDivider() const { return topDivider_; }

QWidget* SetupView::accountRow() const { return accountRow_; }

QWidget* SetupView::permissionRow(SetupPermission permission) const {
  const auto it = permissionRows_.find(permission);
  return it == permissionRows_.end() ? nullptr : it->second.data();
}

int SetupView::centredValue(const SetupStep& step) const {
  QWidget* target = targetOf(step);
  auto* bar = scroll_->verticalScrollBar();
  if (!target) return bar->value();
  const QPoint top = target->mapTo(scroll_->widget(), QPoint(0, 0));
  const int wanted = top.y() + target->height() / 2 - scroll_->viewport()->height() / 2;
  return std::clamp(wanted, bar->minimum(), bar->maximum());
}

void SetupView::scrollTo(const SetupStep& step, bool animated) {
  auto* bar = scroll_->verticalScrollBar();
  const int to = centredValue(step);
  if (animated) anchorHolds_ = false;
  if (scrollAnimation_) scrollAnimation_->stop();
  if (!animated || (reduceMotion_ && reduceMotion_()) || bar->value() == to) {
    bar->setValue(to);
    return;
  }
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(bar->value());
  animation->setEndValue(to);
  animation->setDuration(static_cast<int>(SetupPageMetrics::animationSeconds * 1000));
  animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation, &QVariantAnimation::valueChanged, bar,
          [bar](const QVariant& v) { bar->setValue(v.toInt()); });
  scrollAnimation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SetupView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  screen_.appear();
  if (!anchored_ && screen_.anchor()) {
    anchored_ = true;
    anchorHolds_ = true;
    const auto anchor = *screen_.anchor();
    // Once the page has its size; again while rows settle (placeholders
    // turning into rows), until something else moves the page.
    QTimer::singleShot(0, this, [this, anchor] {
      if (anchorHolds_) scrollTo(anchor, false);
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, anchor] {
      if (anchorHolds_) scrollTo(anchor, false);
    });
  }
}

void SetupView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  screen_.disappear();
}

}  // namespace quendix::setup
