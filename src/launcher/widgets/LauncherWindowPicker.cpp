#include "launcher/widgets/LauncherWindowPicker.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "design/widgets/Accessibility.h"
#include "design/widgets/AppIcon.h"
#include "design/widgets/FieldChrome.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/Loading.h"
#include "design/widgets/NoteBox.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "launcher/LauncherTexts.h"
#include "launcher/presentation/LauncherPresentation.h"
#include "launcher/presentation/PickerPresentation.h"
#include "launcher/widgets/LauncherAppIcon.h"
#include "launcher/widgets/LauncherHiddenKeys.h"
#include "launcher/widgets/LauncherLayout.h"
#include "launcher/widgets/LauncherText.h"
#include "launcher/widgets/LauncherTint.h"
#include "launcher/widgets/LauncherWatch.h"

namespace quendix::launcher {

using namespace design;

namespace {

constexpr int kListHeight = 470;

HUDButtonStyle buttonStyle(HUDButtonStyle::Kind kind, double height, double inset,
                           double fontSize) {
  return {kind, height, inset, inset, 8, fontSize, Theme::FontWeight::medium, 6, false, 0.4};
}

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

// "LAST USED", "OPEN APPS": spoken as headings.
QWidget* sectionHeader(const QString& text, int top, QWidget* parent) {
  QFont font = designFont(11, Theme::FontWeight::semibold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.22);
  auto* label = new LauncherText(text, font, &HUDPalette::muted, nullptr);
  label->setHeading(true);
  return padded(label, QMargins(8, top, 8, 4), parent);
}

// A window's outline: a 20 × 14 rounded frame in `faint`.
class WindowOutline final : public QWidget {
 public:
  explicit WindowOutline(QWidget* parent) : QWidget(parent) { setFixedSize(20, 14); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    strokeInside(painter, QRectF(rect()), 3, 1.5, toQColor(hudPaletteOf(this).faint));
  }
};

// The plate behind a closed application that holds the chosen window.
class AppRowPlate final : public QWidget {
 public:
  AppRowPlate(bool filled, QWidget* parent) : QWidget(parent), filled_(filled) {}
  bool filled() const { return filled_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!filled_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(hudPaletteOf(this).selBg));
    painter.drawPath(roundedRectPath(QRectF(rect()), 8));
  }

 private:
  bool filled_;
};

HUDCaption* sizeCaption(const std::string& text, QWidget* parent) {
  auto* caption = new HUDCaption(q(text), std::nullopt, 12, 16, parent);
  caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  return caption;
}

}  // namespace

struct LauncherWindowPicker::Watch {
  LauncherWatch fields;
};

LauncherWindowPicker::LauncherWindowPicker(LauncherModel& model, QWidget* parent)
    : QWidget(parent), model_(model), watch_(std::make_unique<Watch>()) {
  setAccessibleName(QStringLiteral("Choose a window"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  normalPage_ = new QWidget(this);
  auto* column = new QVBoxLayout(normalPage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(makeHeader(true));

  // The search field.
  auto* searchRow = new QWidget();
  auto* searchLayout = new QHBoxLayout(searchRow);
  searchLayout->setContentsMargins(0, 0, 0, 0);
  searchLayout->setSpacing(8);
  auto* glyph = new HUDGlyph(HUDIcon::search, 15, 2, searchRow);
  tint(glyph, &HUDPalette::muted);
  searchLayout->addWidget(glyph);
  search_ = new QLineEdit(searchRow);
  search_->setFrame(false);
  search_->setAttribute(Qt::WA_MacShowFocusRect, false);
  search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  search_->setPlaceholderText(QStringLiteral("Search apps and windows"));
  search_->setAccessibleName(QStringLiteral("Search apps and windows"));
  search_->setFont(designFont(13, Theme::FontWeight::regular));
  search_->setText(q(model_.pickerQuery.value()));
  followHUDPalette(search_, [field = search_](const HUDPalette& hud) {
    QPalette colours = field->palette();
    colours.setColor(QPalette::Text, toQColor(hud.fg));
    colours.setColor(QPalette::PlaceholderText, toQColor(hud.muted));
    field->setPalette(colours);
  });
  QObject::connect(search_, &QLineEdit::textEdited, this,
                   [this](const QString& text) { model_.searchPicker(text.toStdString()); });
  search_->installEventFilter(this);
  searchLayout->addWidget(search_, 1);
  auto* hint =
      new LauncherText(QStringLiteral("Ctrl+F"), designFont(11, Theme::FontWeight::regular),
                       &HUDPalette::faint, searchRow);
  hint->setAccessibleName(QString());
  searchLayout->addWidget(hint);
  searchChrome_ = new HUDFieldChrome(searchRow, 32);
  column->addWidget(padded(searchChrome_, QMargins(12, 0, 12, 8), normalPage_));

  // The note while Accessibility is off.
  auto* note = new HUDNoteBox(HUDNoteTone::warn, 9, QMargins(12, 10, 12, 10));
  auto* noteRow = new QHBoxLayout();
  noteRow->setSpacing(8);
  auto* warning = new HUDGlyph(HUDIcon::warning, 16, 2, note);
  tint(warning, &HUDPalette::warn);
  noteRow->addWidget(padded(warning, QMargins(0, 1, 0, 0), note), 0, Qt::AlignTop);
  noteRow->addWidget(new HUDText(QString::fromUtf8(LauncherTexts::pickerNoWindowControl),
                                 designFont(12, Theme::FontWeight::regular), 1.6, note),
                     1);
  note->contentLayout()->setSpacing(8);
  note->contentLayout()->addLayout(noteRow);
  auto* allow = new HUDButton(
      QString::fromUtf8(LauncherTexts::checkAgain),
      {HUDButtonStyle::Kind::outline, 26, 10, 10, 8, 12, Theme::FontWeight::medium, 6, false, 0.4},
      [this] { model_.actions.allowAccessibility(); }, note);
  note->contentLayout()->addWidget(padded(allow, QMargins(24, 0, 0, 0), note), 0, Qt::AlignLeft);
  accessibilityNote_ = padded(note, QMargins(10, 0, 10, 8), normalPage_);
  column->addWidget(accessibilityNote_);

  list_ = new QScrollArea(normalPage_);
  list_->setFixedHeight(kListHeight);
  list_->setWidgetResizable(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setAccessibleName(QStringLiteral("Apps and windows you can record"));
  list_->viewport()->setAutoFillBackground(false);
  column->addWidget(list_);

  footer_ = new HUDCaption(QString(), std::nullopt, 12, 16);
  footer_->setContentsMargins(14, 10, 14, 12);
  footer_->setParent(normalPage_);
  column->addWidget(footer_);
  addEdgeDivider(footer_, DividerEdge::top);

  page->addWidget(normalPage_);
  screenRecordingPage_ = makeScreenRecordingPage();
  page->addWidget(screenRecordingPage_);

  auto* keys = new LauncherHiddenKeys(this);
  keys->bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
    if (search_->isVisible()) search_->setFocus(Qt::ShortcutFocusReason);
  });
  keys->bind(QKeySequence(Qt::Key_Escape), [this] { model_.actions.closePicker(); });
  keys->bind(QKeySequence(Qt::Key_Return), [this] { pressReturn(); });
  keys->bind(QKeySequence(Qt::Key_Enter), [this] { pressReturn(); });

  watch_->fields.on([this] { refreshAccess(); }, model_.pickerAccess);
  watch_->fields.on([this] { refreshCount(); }, model_.pickerApps);
  watch_->fields.on([this] { refreshFooter(); }, model_.window);
  watch_->fields.on([this] { refreshQuery(); }, model_.pickerQuery);
  watch_->fields.on([this] { rebuildList(); }, model_.pickerApps, model_.pickerLastUsed,
                    model_.pickerQuery, model_.pickerExpanded, model_.pickerHighlight,
                    model_.windowsLoading, model_.window);
  refreshAccess();
  refreshCount();
  refreshFooter();
  rebuildList();
}

LauncherWindowPicker::~LauncherWindowPicker() = default;

bool LauncherWindowPicker::eventFilter(QObject* watched, QEvent* event) {
  // The field's border is its focus sign.
  if (watched == search_ &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    searchChrome_->setFocused(event->type() == QEvent::FocusIn);
  }
  return QWidget::eventFilter(watched, event);
}

QWidget* LauncherWindowPicker::makeHeader(bool withCount) {
  auto* header = new QWidget(this);
  header->setFixedHeight(withCount ? 50 : 46);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(6, 0, 14, 0);
  row->setSpacing(6);
  row->addWidget(new HUDIconButton(
      HUDIcon::chevronLeft, QStringLiteral("Back"),
      {.size = 30, .radius = 8, .glyph = 16, .lineWidth = 2},
      [this] { model_.actions.closePicker(); }, header));
  auto* title =
      new LauncherText(QStringLiteral("Choose a window"),
                       designFont(15, Theme::FontWeight::semibold), &HUDPalette::fg, header);
  // The Screen Recording page's title is not a heading.
  title->setHeading(withCount);
  row->addWidget(title);
  row->addStretch();
  if (withCount) {
    count_ = new LauncherText(QString(), designFont(12, Theme::FontWeight::regular),
                              &HUDPalette::muted, header);
    row->addWidget(count_);
  } else {
    addEdgeDivider(header, DividerEdge::bottom);
  }
  return header;
}

QWidget* LauncherWindowPicker::makeScreenRecordingPage() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(makeHeader(false));
  auto* body = new QWidget(page);
  body->setMinimumHeight(340);
  auto* content = new QVBoxLayout(body);
  content->setContentsMargins(22, 20, 22, 20);
  content->setSpacing(10);
  content->addWidget(new HUDWell(HUDIcon::lock, {44, 14, 20}, body), 0, Qt::AlignHCenter);
  content->addWidget(
      new LauncherText(QString::fromUtf8(LauncherTexts::screenOffTitle),
                       designFont(15, Theme::FontWeight::semibold), &HUDPalette::fg, body),
      0, Qt::AlignHCenter);
  auto* explain =
      new HUDCaption(QString::fromUtf8(LauncherTexts::pickerNoDisplay), std::nullopt, 13, 19, body);
  explain->setAlignment(Qt::AlignHCenter);
  content->addWidget(explain);
  auto* open = new HUDButton(
      QString::fromUtf8(LauncherTexts::checkAgain),
      buttonStyle(HUDButtonStyle::Kind::primary, 30, 12, 13),
      [this] { model_.actions.openScreenRecordingSettings(); }, body);
  content->addWidget(padded(open, QMargins(0, 4, 0, 0), body), 0, Qt::AlignHCenter);
  auto* reopen = new HUDCaption(QStringLiteral("You may need to reopen Quendix after allowing it."),
                                std::nullopt, 12, 16, body);
  reopen->setAlignment(Qt::AlignHCenter);
  content->addWidget(reopen);
  content->addStretch();
  column->addWidget(body);
  return page;
}

void LauncherWindowPicker::refreshAccess() {
  const PickerAccess access = model_.pickerAccess.value();
  const bool screenOff = access == PickerAccess::screenRecordingOff;
  normalPage_->setVisible(!screenOff);
  screenRecordingPage_->setVisible(screenOff);
  accessibilityNote_->setVisible(access == PickerAccess::accessibilityOff);
}

void LauncherWindowPicker::refreshCount() {
  count_->setText(q(windowCountText(pickerWindowTotal(model_.pickerApps.value()))));
}

void LauncherWindowPicker::refreshFooter() {
  footer_->setText(q(pickerFooterText(model_.window.value())));
  footer_->updateGeometry();
}

void LauncherWindowPicker::refreshQuery() {
  const QString query = q(model_.pickerQuery.value());
  if (search_->text() != query) search_->setText(query);
}

void LauncherWindowPicker::pressReturn() {
  const PickerReturn action =
      pickerReturn(model_.pickerHighlight.value(), pickerChosenWindowID(model_.window.value()));
  switch (action.kind) {
    case PickerReturn::Kind::choose:
      model_.actions.chooseWindow(action.windowID);
      break;
    case PickerReturn::Kind::start:
      model_.actions.start();
      break;
    case PickerReturn::Kind::nothing:
      break;
  }
}

void LauncherWindowPicker::rebuildList() {
  const int scrolled = list_->verticalScrollBar()->value();
  windowRows_.clear();
  appRows_.clear();
  lastUsed_ = nullptr;
  QWidget* old = list_->takeWidget();
  if (old != nullptr) {
    old->hide();
    old->deleteLater();
  }
  list_->setWidget(makeListContent());
  list_->widget()->show();
  list_->widget()->adjustSize();
  list_->verticalScrollBar()->setValue(scrolled);
  // The least movement that shows the highlighted window's own row; a
  // highlight on a closed application's best window scrolls nothing.
  if (const auto highlight = model_.pickerHighlight.value()) {
    const auto row = windowRows_.find(*highlight);
    if (row != windowRows_.end()) list_->ensureWidgetVisible(row->second, 0, 0);
  }
}

QWidget* LauncherWindowPicker::makeListContent() {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 0, 8, 8);
  column->setSpacing(0);
  const auto apps = model_.pickerApps.value();
  const PickerVisibleRows rows = pickerVisibleRows(model_);
  const auto highlight = model_.pickerHighlight.value();
  const auto chosen = pickerChosenWindowID(model_.window.value());
  switch (pickerListContent(model_.windowsLoading.value(), !apps.empty(), !rows.apps.empty())) {
    case PickerListContent::findingWindows: {
      auto* finding = new QWidget(content);
      auto* row = new QHBoxLayout(finding);
      row->setContentsMargins(0, 56, 0, 0);
      row->setSpacing(8);
      row->addStretch();
      auto* spinner = new HUDSpinner(14, 2, std::nullopt, 0.2, finding);
      tint(spinner, &HUDPalette::muted);
      row->addWidget(spinner);
      row->addWidget(
          new HUDCaption(QStringLiteral("Finding windows\u2026"), std::nullopt, 12, 16, finding));
      row->addStretch();
      finding->setObjectName(QStringLiteral("findingWindows"));
      column->addWidget(finding);
      break;
    }
    case PickerListContent::apps: {
      const auto lastUsed = model_.pickerLastUsed.value();
      if (rows.showsLastUsed && lastUsed) {
        column->addWidget(sectionHeader(QStringLiteral("LAST USED"), 6, content));
        const PickerLastUsedPresentation p = pickerLastUsedRow(*lastUsed, highlight, chosen);
        const std::uint32_t id = lastUsed->windowID;
        lastUsed_ = new HUDRowButton(
            8, p.selected, [this, id] { model_.actions.chooseWindow(id); }, content);
        lastUsed_->setMinimumHeight(44);
        lastUsed_->setAccessibleName(q(p.spokenLabel));
        auto* row = new QHBoxLayout(lastUsed_);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(10);
        row->addWidget(
            new HUDAppIcon(appIconImage(lastUsed->icon), q(lastUsed->appName), 24, 6, lastUsed_));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(new LauncherText(q(lastUsed->title),
                                          designFont(13, Theme::FontWeight::medium),
                                          &HUDPalette::fg, lastUsed_));
        auto* caption = new HUDCaption(q(p.caption), std::nullopt, 12, 16, lastUsed_);
        caption->setMaximumHeight(2 * 16);
        texts->addWidget(caption);
        row->addLayout(texts, 1);
        row->addWidget(sizeCaption(lastUsed->sizeText, lastUsed_));
        column->addWidget(lastUsed_);
        column->addWidget(sectionHeader(QStringLiteral("OPEN APPS"), 12, content));
      }
      for (const auto& entry : rows.apps) {
        column->addWidget(makeAppSection(entry, highlight, chosen, content));
      }
      break;
    }
    case PickerListContent::empty: {
      const std::string query = model_.pickerQuery.value();
      const PickerEmptyState p = pickerEmptyState(!apps.empty(), query);
      auto* empty = new QWidget(content);
      empty->setObjectName(QStringLiteral("emptyState"));
      auto* stack = new QVBoxLayout(empty);
      stack->setContentsMargins(24, 56, 24, 56);
      stack->setSpacing(8);
      auto* title = new HUDText(q(p.title), designFont(13, Theme::FontWeight::semibold), 0, empty);
      title->setAlignment(Qt::AlignHCenter);
      title->setObjectName(QStringLiteral("emptyTitle"));
      stack->addWidget(title);
      auto* caption = new HUDCaption(QStringLiteral("Only apps with an open window are listed."),
                                     std::nullopt, 12, 16, empty);
      caption->setAlignment(Qt::AlignHCenter);
      stack->addWidget(caption);
      if (p.showsClearSearch) {
        auto* clear = new HUDButton(
            QStringLiteral("Clear search"), buttonStyle(HUDButtonStyle::Kind::outline, 28, 12, 13),
            [this] { model_.searchPicker(""); }, empty);
        clear->setObjectName(QStringLiteral("clearSearch"));
        stack->addWidget(clear, 0, Qt::AlignHCenter);
      }
      column->addWidget(empty);
      break;
    }
  }
  column->addStretch();
  return content;
}

QWidget* LauncherWindowPicker::makeAppSection(const PickerVisibleApp& entry,
                                              std::optional<std::uint32_t> highlight,
                                              std::optional<std::uint32_t> chosen,
                                              QWidget* parent) {
  const PickerApp& app = entry.app;
  const PickerAppRowPresentation p = pickerAppRow(entry, highlight, chosen);
  const bool shownOpen = pickerShownOpen(entry);
  auto* section = new QWidget(parent);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* plate = new AppRowPlate(p.holdsChosen, section);
  auto* appRow = new QHBoxLayout(plate);
  appRow->setContentsMargins(0, 0, 0, 0);
  appRow->setSpacing(0);
  if (p.hasDisclosure) {
    const pid_t id = app.id;
    auto* disclosure = new HUDRowButton(
        7, false, [this, id] { model_.togglePickerApp(id); }, plate);
    disclosure->setFixedSize(26, 40);
    disclosure->setAccessibleName(q(p.disclosureSpokenLabel));
    auto* inside = new QHBoxLayout(disclosure);
    inside->setContentsMargins(0, 0, 0, 0);
    auto* chevron =
        new HUDGlyph(shownOpen ? HUDIcon::chevronDown : HUDIcon::chevronRight, 14, 2.2, disclosure);
    tint(chevron, &HUDPalette::muted);
    inside->addWidget(chevron, 0, Qt::AlignCenter);
    appRow->addWidget(disclosure);
  } else {
    appRow->addSpacing(26);
  }
  const auto best = app.bestWindowID;
  auto* button = new HUDRowButton(
      8, p.selected,
      [this, best] {
        if (best) model_.actions.chooseWindow(*best);
      },
      plate);
  speaksValue(button);
  button->setEnabled(p.enabled);
  button->setFixedHeight(40);
  button->setAccessibleName(q(p.spokenLabel));
  setSpokenHint(button, q(p.spokenHint));
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(4, 0, 8, 0);
  row->setSpacing(10);
  row->addWidget(new HUDAppIcon(appIconImage(app.icon), q(app.name), 24, 6, button));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  texts->addWidget(new LauncherText(q(p.name), designFont(13, Theme::FontWeight::medium),
                                    &HUDPalette::fg, button));
  texts->addWidget(new LauncherText(q(p.detail), designFont(12, Theme::FontWeight::regular),
                                    &HUDPalette::muted, button));
  row->addLayout(texts, 1);
  row->addWidget(sizeCaption(p.trailing, button));
  appRow->addWidget(button, 1);
  appRows_[app.id] = button;
  column->addWidget(plate);

  if (shownOpen) {
    auto* windows = new QWidget(section);
    auto* list = new QVBoxLayout(windows);
    list->setContentsMargins(30, 2, 0, 4);
    list->setSpacing(1);
    for (const auto& window : entry.windows) {
      const PickerWindowRowPresentation w = pickerWindowRow(window, highlight, chosen);
      const std::uint32_t id = window.id;
      auto* windowRow = new HUDRowButton(
          8, w.selected, [this, id] { model_.actions.chooseWindow(id); }, windows);
      speaksValue(windowRow);
      windowRow->setEnabled(w.enabled);
      windowRow->setMinimumHeight(36);
      windowRow->setAccessibleName(q(w.spokenLabel));
      setSpokenSelected(windowRow, w.chosen);
      if (w.opacity < 1) {
        auto* dim = new QGraphicsOpacityEffect(windowRow);
        dim->setOpacity(w.opacity);
        windowRow->setGraphicsEffect(dim);
      }
      auto* inner = new QHBoxLayout(windowRow);
      inner->setContentsMargins(8, 4, 8, 4);
      inner->setSpacing(10);
      inner->addWidget(new WindowOutline(windowRow));
      auto* windowTexts = new QVBoxLayout();
      windowTexts->setSpacing(0);
      windowTexts->addWidget(new LauncherText(
          q(window.title), designFont(13, Theme::FontWeight::regular), &HUDPalette::fg, windowRow));
      if (window.tag) {
        auto* tag =
            new HUDText(q(*window.tag), designFont(11, Theme::FontWeight::regular), 0, windowRow);
        tint(tag, &HUDPalette::muted);
        tag->setMaximumHeight(2 * QFontMetrics(tag->font()).height());
        windowTexts->addWidget(tag);
      }
      inner->addLayout(windowTexts, 1);
      inner->addWidget(sizeCaption(window.sizeText, windowRow));
      auto* check = new HUDGlyph(HUDIcon::check, 14, 2.4, windowRow);
      tint(check, &HUDPalette::selFg);
      // The space is kept whether or not the mark shows.
      QSizePolicy keep = check->sizePolicy();
      keep.setRetainSizeWhenHidden(true);
      check->setSizePolicy(keep);
      check->setVisible(w.chosen);
      inner->addWidget(check);
      list->addWidget(windowRow);
      windowRows_[id] = windowRow;
    }
    column->addWidget(windows);
  }
  return section;
}

}  // namespace quendix::launcher
