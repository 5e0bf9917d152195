#include "settings/widgets/PaneLayout.h"

#include <QHBoxLayout>
#include <QLayout>

namespace quendix::settings::panes {

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

HUDButtonStyle buttonStyle(HUDButtonStyle::Kind kind, double height, double inset) {
  return {kind, height, inset, inset, 8, 13, Weight::medium, 6, false, 0.4};
}

QVBoxLayout* column(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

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

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

}  // namespace quendix::settings::panes
