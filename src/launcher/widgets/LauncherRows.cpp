#include "launcher/widgets/LauncherRows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "launcher/widgets/LauncherText.h"
#include "launcher/widgets/LauncherTextLink.h"

namespace quendix::launcher {

using namespace design;

namespace {

QHBoxLayout* rowFrame(QWidget* row, HUDIcon icon) {
  row->setFixedHeight(kLauncherRowHeight);
  row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(kLauncherRowLeading, 0, kLauncherRowTrailing, 0);
  layout->setSpacing(kLauncherRowSpacing);
  layout->addWidget(new HUDWell(icon, {28, 7, 16}, row), 0, Qt::AlignVCenter);
  return layout;
}

QVBoxLayout* textColumn(QHBoxLayout* row) {
  auto* column = new QVBoxLayout();
  column->setSpacing(1);
  column->setContentsMargins(0, 0, 0, 0);
  column->addStretch();
  row->addLayout(column, 1);
  return column;
}

}  // namespace

LauncherAccessRow::LauncherAccessRow(HUDIcon icon, const QString& label,
                                     const QString& accessOffText, const QString& actionTitle,
                                     std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
  QHBoxLayout* row = rowFrame(this, icon);
  QVBoxLayout* column = textColumn(row);
  label_ =
      new LauncherText(label, designFont(11, Theme::FontWeight::regular), &HUDPalette::muted, this);
  text_ = new LauncherText(accessOffText, designFont(13, Theme::FontWeight::regular),
                           &HUDPalette::fg, this);
  column->addWidget(label_);
  column->addWidget(text_);
  column->addStretch();
  allow_ = new LauncherTextLink(actionTitle, 13, std::move(action), this);
  row->addWidget(allow_, 0, Qt::AlignVCenter);
}

LauncherStaticRow::LauncherStaticRow(HUDIcon icon, const QString& title, const QString& subtitle,
                                     QWidget* parent)
    : QWidget(parent) {
  QHBoxLayout* row = rowFrame(this, icon);
  QVBoxLayout* column = textColumn(row);
  auto* titleText =
      new LauncherText(title, designFont(13, Theme::FontWeight::regular), &HUDPalette::fg, this);
  auto* subtitleText = new LauncherText(subtitle, designFont(11, Theme::FontWeight::regular),
                                        &HUDPalette::muted, this);
  column->addWidget(titleText);
  column->addWidget(subtitleText);
  column->addStretch();
  // One element: the row speaks both lines, its parts nothing.
  titleText->setAccessibleName(QString());
  subtitleText->setAccessibleName(QString());
  setAccessibleName(title + QStringLiteral(", ") + subtitle);
}

}  // namespace quendix::launcher
