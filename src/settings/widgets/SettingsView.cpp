#include "settings/widgets/SettingsView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "design/widgets/Accessibility.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/ListItems.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"

namespace quendix::settings {

namespace {

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The 1 px line between the sidebar and the detail, in `hair`.
class HairLine final : public QWidget {
 public:
  explicit HairLine(QWidget* parent) : QWidget(parent) {
    setFixedWidth(1);
    setAutoFillBackground(false);
    setAccessibleName(QString());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), design::toQColor(design::hudPaletteOf(this).hair));
  }
};

}  // namespace

SettingsView::SettingsView(SettingsNavigation& navigation, PaneFactory makePane, QWidget* parent)
    : QWidget(parent), navigation_(navigation), makePane_(std::move(makePane)) {
  setObjectName(QStringLiteral("SettingsView"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* sidebar = new QWidget(this);
  sidebar->setObjectName(QStringLiteral("SettingsSidebar"));
  sidebar->setFixedWidth(kSidebarWidth);
  sidebar->setAccessibleName(QStringLiteral("Settings sections"));
  auto* rows = new QVBoxLayout(sidebar);
  rows->setContentsMargins(12, kHeaderHeight + 8, 12, 12);
  rows->setSpacing(2);
  for (SettingsSection section : kAllSettingsSections) {
    auto* row = new design::HUDListItem(
        false, 9, [this, section] { navigation_.section.set(section); }, sidebar);
    // Spoken with its selected state; set before anything asks for the
    // row's accessible interface.
    design::setSpokenSelected(row, false);
    row->setAccessibleName(qs(title(section)));
    row->setFixedHeight(34);
    auto* content = new QHBoxLayout(row);
    content->setContentsMargins(10, 0, 10, 0);
    content->setSpacing(10);
    auto* glyph = new design::HUDGlyph(icon(section), 16, 2, row);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* text = new QLabel(qs(title(section)), row);
    text->setObjectName(QStringLiteral("title"));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->addWidget(glyph);
    content->addWidget(text, 1);
    row->installEventFilter(this);
    rows->addWidget(row);
    rows_[section] = row;

    auto* key = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + shortcutNumber(section))), this);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, this,
                     [this, section] { navigation_.section.set(section); });
  }
  rows->addStretch(1);
  layout->addWidget(sidebar);
  layout->addWidget(new HairLine(this));

  detail_ = new QWidget(this);
  auto* column = new QVBoxLayout(detail_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new QLabel(detail_);
  header_->setObjectName(QStringLiteral("SettingsHeader"));
  header_->setFont(design::designFont(17, design::Theme::FontWeight::semibold));
  header_->setFixedHeight(kHeaderHeight);
  header_->setContentsMargins(28, 0, 28, 0);
  design::speaksAsHeading(header_);
  column->addWidget(header_);
  column->addWidget(new design::HUDHDivider(detail_));
  layout->addWidget(detail_, 1);

  sectionObservation_ = navigation_.section.subscribe(
      [this](const SettingsSection& section) { showSection(section); });
}

design::HUDListItem* SettingsView::sidebarRow(SettingsSection section) const {
  const auto it = rows_.find(section);
  return it == rows_.end() ? nullptr : it->second;
}

void SettingsView::showSection(SettingsSection section) {
  header_->setText(qs(title(section)));
  header_->setAccessibleName(qs(title(section)));
  for (const auto& [s, row] : rows_) {
    row->setSelected(s == section);
    design::setSpokenSelected(row, s == section);
    auto* text = row->findChild<QLabel*>(QStringLiteral("title"));
    text->setFont(design::designFont(13, s == section ? design::Theme::FontWeight::semibold
                                                      : design::Theme::FontWeight::medium));
  }

  // A new scroll area and pane: the old pane's state and scroll position go.
  if (scroll_) {
    scroll_->hide();
    scroll_->deleteLater();
  }
  scroll_ = new QScrollArea(detail_);
  scroll_->setObjectName(QStringLiteral("SettingsPaneScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(28, 22, 28, 28);
  holderLayout->setSpacing(0);
  auto* line = new QHBoxLayout;
  line->setSpacing(0);
  pane_ = makePane_ ? makePane_(section) : new QWidget;
  pane_->setMaximumWidth(kPaneMaxWidth);
  line->addWidget(pane_, 1);
  line->addStretch(0);
  holderLayout->addLayout(line);
  holderLayout->addStretch(1);
  scroll_->setWidget(holder);
  scroll_->viewport()->setAutoFillBackground(false);
  static_cast<QVBoxLayout*>(detail_->layout())->addWidget(scroll_, 1);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    for (const auto& [section, row] : rows_) {
      if (row != watched) continue;
      const int key = static_cast<QKeyEvent*>(event)->key();
      std::optional<MoveDirection> direction;
      if (key == Qt::Key_Up) direction = MoveDirection::up;
      if (key == Qt::Key_Down) direction = MoveDirection::down;
      if (key == Qt::Key_Left) direction = MoveDirection::left;
      if (key == Qt::Key_Right) direction = MoveDirection::right;
      if (!direction) break;
      if (auto next = sectionAfterMove(navigation_.section.value(), *direction)) {
        navigation_.section.set(*next);
        rows_[*next]->setFocus(Qt::TabFocusReason);
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quendix::settings
