#include "shell/widgets/ShellHiddenShortcut.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QShortcut>
#include <QVariant>
#include <mutex>
#include <utility>

namespace quendix {

namespace {

constexpr const char* kHidden = "quendixHiddenShortcut";

// Nothing to read: no role, no name, invisible.
class HiddenInterface final : public QAccessibleWidget {
 public:
  explicit HiddenInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    s.focusable = false;
    return s;
  }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget != nullptr && widget->property(kHidden).toBool()) return new HiddenInterface(widget);
  return nullptr;
}

}  // namespace

ShellHiddenShortcut::ShellHiddenShortcut(const QKeySequence& key, std::function<void()> action,
                                         QWidget* parent)
    : QWidget(parent) {
  // Before anything asks for this widget's interface: Qt keeps the first.
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(factory); });
  setProperty(kHidden, true);

  setFixedSize(0, 0);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  shortcut_ = new QShortcut(key, this);
  shortcut_->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut_, &QShortcut::activated, this, [action = std::move(action)] {
    if (action) action();
  });
  if (parent) show();
}

}  // namespace quendix
