#include "shell/widgets/StatusMenu.h"

#include <QKeySequence>
#include <QLabel>
#include <QWidgetAction>

#include "design/Theme.h"
#include "design/widgets/Painting.h"
#include "shell/ShortcutBindings.h"
#include "shell/StatusBarMenuController.h"
#include "shell/widgets/StatusIconPainter.h"

namespace quendix {

namespace {

using Item = StatusMenuItem;

// Menus follow the style's palette, not the program's appearance.
ColorScheme menuScheme(const QMenu& menu) {
  return menu.palette().color(QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                                  : ColorScheme::light;
}

QLabel* makeHeader(QMenu& menu, const std::string& title) {
  auto* label = new QLabel(&menu);
  label->setTextFormat(Qt::RichText);
  label->setFont(design::designFont(13, design::Theme::FontWeight::semibold));
  label->setContentsMargins(12, 4, 12, 4);
  label->setText(statusMenuHeaderHtml(title, menuScheme(menu)));
  label->setAccessibleName(QString::fromStdString(title));
  auto* action = new QWidgetAction(&menu);
  action->setDefaultWidget(label);
  action->setEnabled(false);
  menu.addAction(action);
  return label;
}

}  // namespace

QString statusMenuHeaderHtml(const std::string& text, ColorScheme scheme) {
  const QString secondary =
      design::toQColor(design::Theme::color(design::Theme::ColorToken::mutedForeground, scheme))
          .name();
  QString lead;
  std::string rest = text;
  if (auto accent = statusMenuHeaderAccent(text)) {
    const QColor color = accent->color == StatusMenuHeaderAccent::Color::recording
                             ? statusRecordingColor(scheme)
                             : statusWarningColor(scheme);
    lead = QStringLiteral("<span style=\"color:%1\">%2</span>")
               .arg(color.name(), QString::fromStdString(text.substr(0, accent->bytes)));
    rest = text.substr(accent->bytes);
  }
  return QStringLiteral("<span style=\"color:%1\">%2%3</span>")
      .arg(secondary, lead, QString::fromStdString(rest).toHtmlEscaped());
}

QString StatusMenu::keyText(const MenuKeyEquivalent& key) {
  std::uint64_t modifiers = 0;
  if (key.modifiers & MenuKeyEquivalent::control) modifiers |= shortcut_modifier::control;
  if (key.modifiers & MenuKeyEquivalent::alt) modifiers |= shortcut_modifier::option;
  if (key.modifiers & MenuKeyEquivalent::shift) modifiers |= shortcut_modifier::shift;
  if (key.modifiers & MenuKeyEquivalent::super) modifiers |= shortcut_modifier::command;
  // The key-character table writes these keys as symbols.
  static const std::pair<const char*, Qt::Key> kSymbols[] = {
      {" ", Qt::Key_Space}, {"\r", Qt::Key_Return}, {"←", Qt::Key_Left}, {"→", Qt::Key_Right},
      {"↓", Qt::Key_Down},  {"↑", Qt::Key_Up},     {"Esc", Qt::Key_Escape},
  };
  int keyCode = 0;
  for (const auto& [symbol, code] : kSymbols)
    if (key.key == symbol) keyCode = code;
  if (keyCode == 0) {
    const QKeySequence one(QString::fromStdString(key.key).toUpper());
    if (one.isEmpty()) return QString::fromStdString(key.key);
    keyCode = one[0].key();
  }
  const QString name = QKeySequence(keyCode).toString(QKeySequence::NativeText);
  return QString::fromStdString(keyCombinationText(modifiers, name.toStdString()));
}

void StatusMenu::fill(QMenu& menu, const std::vector<Item>& items,
                      StatusBarMenuController& controller, QLabel** header,
                      std::optional<std::size_t> headerIndex) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    switch (item.kind) {
      case Item::Kind::separator:
        menu.addSeparator();
        break;
      case Item::Kind::header: {
        QLabel* label = makeHeader(menu, item.title);
        if (header && headerIndex == i) *header = label;
        break;
      }
      case Item::Kind::item: {
        QString text = QString(item.indentation * 3, QLatin1Char(' ')) +
                       QString::fromStdString(item.title);
        if (item.keyEquivalent) text += QLatin1Char('\t') + keyText(*item.keyEquivalent);
        QAction* action = nullptr;
        if (!item.submenu.empty()) {
          auto* sub = new QMenu(text, &menu);
          fill(*sub, item.submenu, controller);
          action = menu.addMenu(sub);
        } else {
          action = menu.addAction(text);
          if (item.action != StatusMenuAction::none) {
            QObject::connect(action, &QAction::triggered, &menu,
                             [&controller, a = item.action, object = item.representedObject] {
                               controller.perform(a, object);
                             });
          }
        }
        action->setEnabled(item.enabled);
        break;
      }
    }
  }
}

StatusMenu::StatusMenu(StatusBarMenuController& controller, QWidget* parent)
    : QMenu(parent), controller_(controller) {
  setObjectName(QStringLiteral("quendix-status-menu"));
  setAccessibleName(QStringLiteral("Quendix"));
  connect(this, &QMenu::aboutToShow, this, [this] { rebuild(); });
  connect(this, &QMenu::aboutToHide, this, [this] {
    headerSubscription_ = {};
    controller_.menuDidClose();
  });
}

QMenu* StatusMenu::makeLauncherMenu(StatusBarMenuController& controller, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setAccessibleName(QStringLiteral("More"));
  fill(*menu, controller.makeLauncherMenu().items, controller);
  return menu;
}

void StatusMenu::rebuild() {
  headerSubscription_ = {};
  clear();  // deletes the actions and the header's widget with them
  for (QMenu* sub : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) sub->deleteLater();
  header_ = nullptr;
  const StatusMenuDescription description = controller_.menuWillOpen();
  QLabel* header = nullptr;
  fill(*this, description.items, controller_, &header, description.headerIndex);
  header_ = header;
  if (header_) {
    headerSubscription_ =
        controller_.headerTitle.subscribeToChanges([this](const std::string& title) {
          if (!header_) return;
          header_->setText(statusMenuHeaderHtml(title, menuScheme(*this)));
          header_->setAccessibleName(QString::fromStdString(title));
        });
  }
}

}  // namespace quendix
