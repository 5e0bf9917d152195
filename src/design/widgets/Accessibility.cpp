#include "design/widgets/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>
#include <mutex>

namespace quendix::design {
namespace {

constexpr const char* kValue = "quendixSpokenValue";
constexpr const char* kHint = "quendixSpokenHint";
constexpr const char* kMarked = "quendixSpoken";
constexpr const char* kSelected = "quendixSpokenSelected";
constexpr const char* kHeading = "quendixSpokenHeading";
constexpr const char* kUnspoken = "quendixUnspoken";

class SpokenButton final : public QAccessibleWidget {
 public:
  explicit SpokenButton(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Value:
        return widget()->property(kValue).toString();
      case QAccessible::Help:
        return widget()->property(kHint).toString();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  // A checkable button of ours is a checkbox.
  QAccessible::Role role() const override {
    return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.pressed = button()->isDown();
    if (button()->isCheckable()) {
      s.checkable = true;
      s.checked = button()->isChecked();
    }
    if (widget()->property(kSelected).toBool()) {
      s.selectable = true;
      s.selected = true;
    }
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name != pressAction()) return QAccessibleWidget::doAction(name);
    if (widget()->isEnabled()) button()->click();
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

class SpokenHeading final : public QAccessibleWidget {
 public:
  explicit SpokenHeading(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

// Nothing to read: no role, no name, invisible.
class Unspoken final : public QAccessibleWidget {
 public:
  explicit Unspoken(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    s.focusable = false;
    return s;
  }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  if (object != nullptr && object->isWidgetType() && object->property(kUnspoken).toBool())
    return new Unspoken(static_cast<QWidget*>(object));
  auto* button = qobject_cast<QAbstractButton*>(object);
  if (button != nullptr && button->property(kMarked).toBool()) return new SpokenButton(button);
  auto* label = qobject_cast<QLabel*>(object);
  if (label != nullptr && label->property(kHeading).toBool()) return new SpokenHeading(label);
  return nullptr;
}

void installFactory() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(factory); });
}

}  // namespace

void speaksValue(QAbstractButton* button) {
  installFactory();
  button->setProperty(kMarked, true);
}

void setSpokenValue(QAbstractButton* button, const QString& value) {
  speaksValue(button);
  button->setProperty(kValue, value);
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(button, value);
    QAccessible::updateAccessibility(&changed);
  }
}

void setSpokenHint(QAbstractButton* button, const QString& hint) {
  speaksValue(button);
  button->setProperty(kHint, hint);
}

void setSpokenSelected(QAbstractButton* button, bool selected) {
  speaksValue(button);
  if (button->property(kSelected).toBool() == selected) return;
  button->setProperty(kSelected, selected);
  if (QAccessible::isActive()) {
    QAccessible::State changes;
    changes.selected = true;
    QAccessibleStateChangeEvent changed(button, changes);
    QAccessible::updateAccessibility(&changed);
  }
}

void hideFromSpeech(QWidget* widget) {
  installFactory();
  widget->setProperty(kUnspoken, true);
  widget->setAccessibleName(QString());
}

void speaksAsHeading(QLabel* label) {
  installFactory();
  label->setProperty(kHeading, true);
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
  if (made != nullptr && made->role() != QAccessible::Heading)
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace quendix::design
