#include "settings/widgets/SettingsPanes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "design/widgets/Accessibility.h"
#include "design/widgets/FieldChrome.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDBanner.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/ListItems.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/SegmentedControl.h"
#include "design/widgets/Select.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Switch.h"
#include "design/widgets/Wells.h"

namespace quendix::settings {

namespace {

using design::HUDButtonStyle;
using Weight = design::Theme::FontWeight;

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

HUDButtonStyle buttonStyle(HUDButtonStyle::Kind kind, double height, double inset = 12) {
  return {kind, height, inset, inset, 8, 13, Weight::medium, 6, false, 0.4};
}

QVBoxLayout* column(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// Lays widgets side by side, centred vertically.
QWidget* hstack(std::initializer_list<QWidget*> items, int spacing) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* item : items) {
    if (item) layout->addWidget(item, 0, Qt::AlignVCenter);
  }
  return holder;
}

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

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

}  // namespace

// General ----------------------------------------------------------------

GeneralPaneView::GeneralPaneView(std::unique_ptr<GeneralPaneModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("GeneralPane"));
  model_->appear();
  auto* section = new design::HUDSettingsSection(std::nullopt, std::nullopt, this);
  for (const auto& row : model_->rows()) {
    const auto which = row.row;
    auto* view = new design::HUDSwitchRow(
        qs(row.title), std::nullopt,
        row.info.empty() ? std::nullopt : std::optional<QString>(qs(row.info)), row.icon, row.isOn,
        [this, which](bool on) { model_->set(which, on); });
    switches_[which] = view->toggle();
    section->addRow(view);
  }
  column(this, 0)->addWidget(section);
  observation_ = model_->changed.connect([this] { refresh(); });
}

design::HUDSwitch* GeneralPaneView::toggle(GeneralPaneModel::Row row) const {
  const auto it = switches_.find(row);
  return it == switches_.end() ? nullptr : it->second;
}

void GeneralPaneView::refresh() {
  for (const auto& row : model_->rows()) {
    if (auto* toggle = switches_[row.row]; toggle && toggle->isOn() != row.isOn) {
      toggle->setOn(row.isOn);
    }
  }
}

// Recording --------------------------------------------------------------

RecordingPaneView::RecordingPaneView(std::unique_ptr<RecordingPaneModel> model,
                                     std::function<std::vector<QWidget*>()> permissionRows,
                                     QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("RecordingPane"));
  auto* layout = column(this, 22);
  auto* settings = new design::HUDSettingsSection(std::nullopt, std::nullopt, this);

  countdown_ = new design::HUDSelect(QStringLiteral("Countdown"), [this](int index) {
    const auto& options = RecordingPaneModel::countdownOptions();
    if (index >= 0 && static_cast<std::size_t>(index) < options.size()) {
      model_->setCountdown(options[static_cast<std::size_t>(index)]);
    }
  });
  QStringList titles;
  for (auto seconds : RecordingPaneModel::countdownOptions()) {
    titles << qs(RecordingPaneModel::countdownTitle(seconds));
  }
  countdown_->setOptions(titles);
  auto* countdownFrame = new QWidget;
  countdownFrame->setFixedWidth(150);
  auto* frameLayout = new QHBoxLayout(countdownFrame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->addWidget(countdown_);
  settings->addRow(new design::HUDSettingsRow(
      {QStringLiteral("Countdown"), std::nullopt, std::nullopt,
       QStringLiteral("How long Quendix waits after you press Start, so you have time to get "
                      "ready. Choose Off to start right away.")},
      new design::HUDWell(design::HUDIcon::timer), countdownFrame));

  auto* hideIcons = new design::HUDSwitchRow(
      QStringLiteral("Hide desktop icons while recording"), std::nullopt,
      QStringLiteral("Leaves the files and folders on your desktop out of the video. You still see "
                     "them on your screen, and nothing on your desktop is moved."),
      design::HUDIcon::eyeOff, model_->hideDesktopIcons(),
      [this](bool on) { model_->setHideDesktopIcons(on); });
  hideIcons_ = hideIcons->toggle();
  settings->addRow(hideIcons);
  auto* hideMenuBar = new design::HUDSwitchRow(
      QStringLiteral("Hide the menu bar in recordings"), std::nullopt,
      QStringLiteral("Leaves the bar at the top of your screen, with its clock and icons, out of "
                     "the video. You still see it while you record."),
      design::HUDIcon::panelTop, model_->hideMenuBar(),
      [this](bool on) { model_->setHideMenuBar(on); });
  hideMenuBar_ = hideMenuBar->toggle();
  settings->addRow(hideMenuBar);
  auto* showBar = new design::HUDSwitchRow(
      QStringLiteral("Show recording bar when recording starts"), std::nullopt,
      QStringLiteral("The bar with the timer and the pause and stop buttons. It’s never in the "
                     "video. When this is off, the bar stays hidden: pause and stop from the "
                     "Quendix menu or with your shortcuts."),
      design::HUDIcon::panelBottom, model_->showBar(), [this](bool on) { model_->setShowBar(on); });
  showBar_ = showBar->toggle();
  settings->addRow(showBar);

  QStringList chipTitles;
  for (const auto& chip : RecordingPaneModel::bubbleChips()) chipTitles << qs(chip.title);
  const auto selected = RecordingPaneModel::selectedBubbleChip(model_->bubbleSize());
  bubble_ = new design::HUDSegmentedControl(
      QStringLiteral("Camera bubble size"), chipTitles,
      selected ? std::optional<int>(static_cast<int>(*selected)) : std::nullopt, 36.0,
      [this](int index) {
        const auto& chips = RecordingPaneModel::bubbleChips();
        if (index >= 0 && static_cast<std::size_t>(index) < chips.size()) {
          model_->setBubbleSize(chips[static_cast<std::size_t>(index)].value);
        }
      });
  settings->addRow(new design::HUDSettingsRow(
      {QStringLiteral("Camera bubble size"), std::nullopt, std::nullopt,
       QStringLiteral("How big your camera bubble is on your screen. The bubble itself isn’t in "
                      "the screen video: your camera is recorded on its own.")},
      new design::HUDWell(design::HUDIcon::camera), bubble_));
  layout->addWidget(settings);

  auto* permissions =
      new design::HUDSettingsSection(QStringLiteral("Permissions"), std::nullopt, this);
  if (permissionRows) {
    for (QWidget* row : permissionRows()) permissions->addRow(row);
  }
  layout->addWidget(permissions);
  refresh();
  observation_ = model_->changed.connect([this] { refresh(); });
}

void RecordingPaneView::refresh() {
  const auto shown = model_->countdown();
  const auto& options = RecordingPaneModel::countdownOptions();
  const auto at = std::find(options.begin(), options.end(), shown);
  countdown_->setCurrent(qs(RecordingPaneModel::countdownTitle(shown)),
                         static_cast<int>(at - options.begin()));
  if (hideIcons_->isOn() != model_->hideDesktopIcons())
    hideIcons_->setOn(model_->hideDesktopIcons());
  if (hideMenuBar_->isOn() != model_->hideMenuBar()) hideMenuBar_->setOn(model_->hideMenuBar());
  if (showBar_->isOn() != model_->showBar()) showBar_->setOn(model_->showBar());
  const auto chip = RecordingPaneModel::selectedBubbleChip(model_->bubbleSize());
  bubble_->setSelectedIndex(chip ? std::optional<int>(static_cast<int>(*chip)) : std::nullopt);
}

void RecordingPaneView::showEvent(QShowEvent* event) {
  model_->appear();
  QWidget::showEvent(event);
}

void RecordingPaneView::hideEvent(QHideEvent* event) {
  model_->disappear();
  QWidget::hideEvent(event);
}

// Updates ----------------------------------------------------------------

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

// Shortcuts --------------------------------------------------------------

namespace {

// The field of one shortcut: a 112 px box in the field chrome showing the
// key cap, "Not set" or, while listening, "Type a shortcut…".
class ShortcutField final : public QAbstractButton {
 public:
  ShortcutField(const ShortcutsPaneModel::Row& row, std::function<void()> action)
      : isListening_(row.isListening) {
    design::speaksValue(this);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(qs(row.fieldLabel));
    design::setSpokenValue(this, qs(row.fieldValue));
    design::setSpokenHint(this, qs(row.fieldHint));
    QWidget* content;
    if (row.fieldIsKeyCap) {
      content = new design::HUDKbd(qs(row.fieldText), false);
    } else {
      auto* label = new QLabel(qs(row.fieldText));
      label->setFont(design::designFont(13, Weight::regular));
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, design::toQColor(design::hudPaletteOf(this).muted));
      label->setPalette(palette);
      content = label;
    }
    auto* box = new QWidget;
    box->setFixedWidth(112);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(content, 0, Qt::AlignCenter);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    chrome_ = new design::HUDFieldChrome(box, 30, this);
    chrome_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chrome_->setInvalid(row.isInvalid);
    chrome_->setFocused(isListening_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrome_);
    QObject::connect(this, &QAbstractButton::clicked, this, [action] { action(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {}
  void focusInEvent(QFocusEvent* event) override {
    chrome_->setFocused(true);
    QAbstractButton::focusInEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    chrome_->setFocused(isListening_);
    QAbstractButton::focusOutEvent(event);
  }
  void enterEvent(QEnterEvent* event) override {
    chrome_->setHovering(true);
    QAbstractButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    chrome_->setHovering(false);
    QAbstractButton::leaveEvent(event);
  }

 private:
  bool isListening_;
  design::HUDFieldChrome* chrome_ = nullptr;
};

}  // namespace

ShortcutsPaneView::ShortcutsPaneView(std::unique_ptr<ShortcutsPaneModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("ShortcutsPane"));
  auto* layout = column(this, 14);
  auto* rowsHolder = new QWidget(this);
  rowsLayout_ = column(rowsHolder, 0);
  layout->addWidget(rowsHolder);
  auto* restore = new design::HUDButton(
      QStringLiteral("Restore defaults"), buttonStyle(HUDButtonStyle::Kind::outline, 30),
      [this] { model_->restoreDefaults(); }, this);
  restore->setObjectName(QStringLiteral("RestoreDefaults"));
  layout->addWidget(restore, 0, Qt::AlignLeft);
  rebuild();
  observation_ = model_->changed.connect([this] { rebuild(); });
}

ShortcutsPaneView::~ShortcutsPaneView() {
  observation_ = {};
}

void ShortcutsPaneView::hideEvent(QHideEvent* event) {
  if (model_->listening()) model_->stopListening();
  QWidget::hideEvent(event);
}

QAbstractButton* ShortcutsPaneView::field(ShortcutAction action) const {
  const auto it = fields_.find(action);
  return it == fields_.end() ? nullptr : it->second;
}

design::HUDButton* ShortcutsPaneView::clearButton(ShortcutAction action) const {
  const auto it = clears_.find(action);
  return it == clears_.end() ? nullptr : it->second;
}

design::HUDSettingsRow* ShortcutsPaneView::row(ShortcutAction action) const {
  const auto it = rows_.find(action);
  return it == rows_.end() ? nullptr : it->second;
}

void ShortcutsPaneView::rebuild() {
  const QWidget* focused = focusWidget();
  std::optional<ShortcutAction> focusedField;
  for (const auto& [action, field] : fields_) {
    if (field == focused) focusedField = action;
  }
  clearLayout(rowsLayout_);
  rows_.clear();
  fields_.clear();
  clears_.clear();
  section_ = new design::HUDSettingsSection(
      std::nullopt, QStringLiteral("Recording shortcuts work only while you record, so they don’t "
                                   "take keys from other apps."));
  for (const auto& row : model_->rows()) {
    const auto action = row.action;
    auto* field = new ShortcutField(row, [this, action] { model_->toggleListening(action); });
    field->setObjectName(QString::fromUtf8(rawValue(action).data()));
    auto* clear = new design::HUDButton(QStringLiteral("Clear"),
                                        buttonStyle(HUDButtonStyle::Kind::ghost, 28, 10),
                                        [this, action] { model_->clearBinding(action); });
    clear->setAccessibleName(qs(row.clearLabel));
    clear->setEnabled(row.clearEnabled);
    std::optional<design::Color> subtitleColor;
    if (row.subtitleIsError) subtitleColor = design::hudPaletteOf(this).danger;
    auto* view = new design::HUDSettingsRow({qs(row.title), qs(row.subtitle), subtitleColor},
                                            nullptr, hstack({field, clear}, 6));
    view->setAccessibleDescription(qs(row.rowHint));
    section_->addRow(view);
    rows_[action] = view;
    fields_[action] = field;
    clears_[action] = clear;
  }
  rowsLayout_->addWidget(section_);
  if (focusedField) fields_[*focusedField]->setFocus();
}

// Account ----------------------------------------------------------------

AccountPaneView::AccountPaneView(
    std::unique_ptr<AccountPaneModel> model,
    std::function<std::vector<Subscription>(std::function<void()>)> observe, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("AccountPane"));
  layout_ = column(this, 0);
  model_->appear();
  rebuild();
  if (observe) {
    observations_ = observe([this] {
      model_->update();
      requestRebuild();
    });
  }
}

void AccountPaneView::requestRebuild() {
  // A menu runs a nested loop inside its owner; other popups do not.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) {
    rebuild();
    return;
  }
  if (waitingForMenu_) return;
  waitingForMenu_ = true;
  QObject::connect(menu, &QObject::destroyed, this, [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          waitingForMenu_ = false;
          requestRebuild();
        },
        Qt::QueuedConnection);
  });
}

void AccountPaneView::rebuild() {
  clearLayout(layout_);
  const auto p = model_->presentation();
  content_ = new QWidget;
  auto* stack = column(content_, 22);
  const auto& hud = design::hudPaletteOf(this);
  if (!p.signedIn) {
    auto* section = new design::HUDSettingsSection(std::nullopt, std::nullopt);
    auto* invite = new QWidget;
    auto* items = new QVBoxLayout(invite);
    items->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("You’re not signed in"));
    title->setFont(design::designFont(17, Weight::semibold));
    auto* text = new design::HUDCaption(
        QStringLiteral("Sign in to record. Your recordings upload to your Quendix workspace."),
        std::nullopt, 13, 19);
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(320);
    auto* signIn = new design::HUDButton(QStringLiteral("Sign in"),
                                         buttonStyle(HUDButtonStyle::Kind::primary, 32),
                                         [this] { model_->signIn(); });
    items->addWidget(new design::QuendixMark(28), 0, Qt::AlignHCenter);
    items->addWidget(title, 0, Qt::AlignHCenter);
    items->addWidget(text, 0, Qt::AlignHCenter);
    items->addWidget(signIn, 0, Qt::AlignHCenter);
    design::hudSettingsRowFrame(invite, {28, 22, 24, 22});
    section->addRow(invite);
    stack->addWidget(section);
  } else {
    auto* section = new design::HUDSettingsSection(std::nullopt, std::nullopt);
    auto* account = new QWidget;
    auto* line = new QHBoxLayout(account);
    line->setSpacing(10);
    auto* avatar = new QLabel(qs(p.avatarInitial));
    avatar->setObjectName(QStringLiteral("Avatar"));
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(design::designFont(13, Weight::semibold));
    avatar->setStyleSheet(QStringLiteral("color: white; border-radius: 16px; background: %1;")
                              .arg(design::toQColor(hud.primary).name()));
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    if (p.email) {
      auto* email = new QLabel(qs(*p.email));
      email->setObjectName(QStringLiteral("Email"));
      email->setFont(design::designFont(13, Weight::semibold));
      texts->addWidget(email);
    } else {
      texts->addWidget(new design::DSSkeleton(180.0, 14, 4));
    }
    if (p.teamName) {
      auto* team = new design::HUDCaption(qs(*p.teamName), std::nullopt, 12, 16);
      texts->addWidget(team);
    }
    line->addLayout(texts);
    line->addStretch(1);
    design::hudSettingsRowFrame(account, {12, 12, 12, 12});
    section->addRow(account);

    if (p.showsWorkspaceRow) {
      auto options = p.workspaceOptions;
      auto* picker =
          new design::HUDSelect(QStringLiteral("Default workspace"), [this, options](int index) {
            if (index >= 0 && static_cast<std::size_t>(index) < options.size()) {
              model_->pickWorkspace(options[static_cast<std::size_t>(index)]);
            }
          });
      QStringList titles;
      std::optional<int> selected;
      for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == p.workspaceSelection) selected = static_cast<int>(i);
        titles << qs(p.workspaceOptionTitles[i]);
      }
      picker->setOptions(titles);
      picker->setCurrent(qs(p.workspaceSelectionTitle), selected);
      picker->setFixedWidth(220);
      picker->setEnabled(p.pickerEnabled);
      section->addRow(new design::HUDSettingsRow(
          {QStringLiteral("Default workspace"),
           QStringLiteral("The recorder still remembers the last one you used."), std::nullopt,
           QStringLiteral("The Quendix workspace your recordings upload to, so your team can find "
                          "them there. You can still pick another one in the launcher before you "
                          "record.")},
          new design::HUDWell(design::HUDIcon::users), picker));
    }
    if (p.errorBanner) {
      auto* banner = new design::HUDBanner({design::BannerKind::error,
                                            QStringLiteral("We couldn’t change the workspace."),
                                            qs(*p.errorBanner)});
      auto* holder = new QWidget;
      auto* holderLayout = new QVBoxLayout(holder);
      holderLayout->addWidget(banner);
      design::hudSettingsRowFrame(holder, {12, 12, 12, 12});
      section->addRow(holder);
    }
    stack->addWidget(section);

    auto* block = new QWidget;
    auto* blockLayout = column(block, 8);
    auto* switchAccount = new design::HUDButton(QStringLiteral("Switch account…"),
                                                buttonStyle(HUDButtonStyle::Kind::outline, 30),
                                                [this] { model_->switchAccount(); });
    switchAccount->setObjectName(QStringLiteral("SwitchAccount"));
    switchAccount->setEnabled(p.switchEnabled);
    auto* signOut = new design::HUDButton(QStringLiteral("Sign out"),
                                          buttonStyle(HUDButtonStyle::Kind::outline, 30),
                                          [this] { model_->signOut(); });
    signOut->setObjectName(QStringLiteral("SignOut"));
    signOut->setEnabled(p.signOutEnabled);
    blockLayout->addWidget(hstack({switchAccount, signOut}, 8), 0, Qt::AlignLeft);
    if (p.caption)
      blockLayout->addWidget(new design::HUDCaption(qs(*p.caption), std::nullopt, 12, 16));
    stack->addWidget(block);
  }
  layout_->addWidget(content_);
}

// Advanced ---------------------------------------------------------------

AdvancedPaneView::AdvancedPaneView(
    std::unique_ptr<AdvancedPaneModel> model, QWidget* reportSection, QWidget* environmentSection,
    std::function<std::vector<Subscription>(std::function<void()>)> observe, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("AdvancedPane"));
  auto* layout = column(this, 22);
  if (reportSection) layout->addWidget(reportSection);

  auto* section = new design::HUDSettingsSection(std::nullopt, std::nullopt, this);
  const auto rowButton = [](const char* title, std::function<void()> action) {
    return new design::HUDButton(QString::fromUtf8(title),
                                 buttonStyle(HUDButtonStyle::Kind::outline, 28), std::move(action));
  };
  using Texts = AdvancedPaneTexts;
  section->addRow(new design::HUDSettingsRow(
      {qs(Texts::logsTitle), qs(Texts::logsSubtitle)}, new design::HUDWell(design::HUDIcon::notes),
      rowButton(Texts::showLogs, [this] { model_->revealLogFile(); })));
  revealRecordings_ =
      rowButton(Texts::showRecordings, [this] { model_->revealPendingRecordings(); });
  recordingsRow_ =
      new design::HUDSettingsRow({qs(Texts::recordingsTitle), qs(model_->recordingsSubtitle()),
                                  std::nullopt, qs(Texts::recordingsInfo)},
                                 new design::HUDWell(design::HUDIcon::folder), revealRecordings_);
  section->addRow(recordingsRow_);
  section->addRow(
      new design::HUDSettingsRow({qs(Texts::setupTitle), qs(Texts::setupSubtitle)},
                                 new design::HUDWell(design::HUDIcon::circleCheck),
                                 rowButton(Texts::runSetup, [this] { model_->runSetupAgain(); })));
  section->addRow(new design::HUDSettingsRow(
      {qs(Texts::tourTitle), qs(Texts::tourSubtitle)}, new design::HUDWell(design::HUDIcon::play),
      rowButton(Texts::watchTour, [this] { model_->watchTour(); })));
  layout->addWidget(section);
  if (environmentSection) layout->addWidget(environmentSection);
  refresh();
  if (observe) observations_ = observe([this] { refresh(); });
}

void AdvancedPaneView::refresh() {
  if (auto* subtitle = recordingsRow_->subtitleText()) {
    subtitle->setText(qs(model_->recordingsSubtitle()));
  }
  revealRecordings_->setEnabled(model_->revealRecordingsEnabled());
}

}  // namespace quendix::settings
