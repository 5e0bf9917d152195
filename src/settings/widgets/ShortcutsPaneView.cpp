#include "settings/widgets/ShortcutsPaneView.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "design/widgets/Accessibility.h"
#include "design/widgets/FieldChrome.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Wells.h"
#include "settings/widgets/PaneLayout.h"

namespace quendix::settings {

using namespace panes;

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

}  // namespace quendix::settings
