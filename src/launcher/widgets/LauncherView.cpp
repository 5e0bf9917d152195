#include "launcher/widgets/LauncherView.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "design/HUDButtonStyle.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "launcher/widgets/LauncherBanner.h"
#include "launcher/widgets/LauncherDeviceRows.h"
#include "launcher/widgets/LauncherHiddenKeys.h"
#include "launcher/widgets/LauncherLayout.h"
#include "launcher/widgets/LauncherMenus.h"
#include "launcher/widgets/LauncherRows.h"
#include "launcher/widgets/LauncherSetupView.h"
#include "launcher/widgets/LauncherSignedOutBody.h"
#include "launcher/widgets/LauncherSourceCards.h"
#include "launcher/widgets/LauncherText.h"
#include "launcher/widgets/LauncherTextLink.h"
#include "launcher/widgets/LauncherTint.h"
#include "launcher/widgets/LauncherWatch.h"
#include "launcher/widgets/LauncherWindowPicker.h"
#include "launcher/widgets/SourceTiles.h"

namespace quendix::launcher {

using namespace design;

namespace {

constexpr int kWidth = 360;
constexpr double kStartRadius = 10;
constexpr double kStartDisabledOpacity = 0.45;

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

// The launcher's header: the mark, the workspace (or the product's name
// off the main page, or the failed load with Try again) and More, with the
// hidden Escape key behind it.
class LauncherHeader final : public QWidget {
 public:
  explicit LauncherHeader(LauncherModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedHeight(58);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(8);
    row->addWidget(new QuendixMark(22, this));
    slot_ = new QWidget(this);
    auto* slotLayout = new QHBoxLayout(slot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(slot_, 1);
    auto* more =
        new HUDIconButton(HUDIcon::more, QStringLiteral("More"),
                          {.size = 30, .radius = 8, .glyph = 16, .lineWidth = 2.4}, nullptr, this);
    more->setObjectName(QStringLiteral("more"));
    QObject::connect(more, &QAbstractButton::clicked, more, [this, more] {
      if (!anchorIsOnScreen(more)) return;
      auto entries = model_.actions.moreMenu();
      if (!entries) return;
      const bool rtl = more->layoutDirection() == Qt::RightToLeft;
      popUpLauncherMenu(makeLauncherMenu(*entries, 0), more,
                        QPoint(rtl ? more->width() : 0, more->height() + 4));
    });
    row->addWidget(more);
    addEdgeDivider(this, DividerEdge::bottom);
    auto* modelPtr = &model_;
    makeHiddenCloseButton([modelPtr] { modelPtr->actions.close(); }, this);
    watch_.on([this] { rebuild(); }, model_.gate, model_.workspaceValue, model_.workspaceLoading,
              model_.workspaceFailed);
    rebuild();
  }

 private:
  void rebuild() {
    const std::string value = model_.workspaceValue.value();
    QWidget* next = new QWidget(slot_);
    auto* layout = new QHBoxLayout(next);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (launcherHeaderTitle(model_.gate.value(), model_.workspaceFailed.value(), value)) {
      case LauncherHeaderTitle::productName:
        layout->addWidget(
            padded(new LauncherText(QStringLiteral("Quendix"),
                                    designFont(13, Theme::FontWeight::semibold), &HUDPalette::fg),
                   QMargins(8, 0, 8, 0), next));
        break;
      case LauncherHeaderTitle::workspacesFailed: {
        auto* block = new QWidget(next);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(8, 0, 8, 0);
        column->setSpacing(1);
        column->addWidget(new LauncherText(QStringLiteral("Record to"),
                                           designFont(11, Theme::FontWeight::regular),
                                           &HUDPalette::muted, block));
        auto* line = new QHBoxLayout();
        line->setSpacing(6);
        line->addWidget(new LauncherText(QStringLiteral("Couldn\u2019t load workspaces"),
                                         designFont(13, Theme::FontWeight::regular),
                                         &HUDPalette::muted, block));
        auto* modelPtr = &model_;
        auto* retry = new LauncherTextLink(
            QStringLiteral("Try again"), 13, [modelPtr] { modelPtr->actions.retryWorkspaces(); },
            block);
        retry->setObjectName(QStringLiteral("retryWorkspaces"));
        line->addWidget(retry);
        line->addStretch();
        column->addLayout(line);
        layout->addWidget(block);
        break;
      }
      case LauncherHeaderTitle::workspaceButton: {
        auto* button = new HUDRowButton(8, false, nullptr, next);
        button->setObjectName(QStringLiteral("workspace"));
        speaksValue(button);
        QObject::connect(button, &QAbstractButton::clicked, button, [this, button] {
          const auto entries = model_.actions.workspaceMenu();
          if (!anchorIsOnScreen(button)) return;
          const bool rtl = button->layoutDirection() == Qt::RightToLeft;
          popUpLauncherMenu(makeLauncherMenu(entries, 260), button,
                            QPoint(rtl ? button->width() + 8 : -8, 50));
        });
        button->setToolTip(q(value));
        button->setAccessibleName(QStringLiteral("Record to"));
        setSpokenValue(button, q(value));
        setSpokenHint(button, QStringLiteral("Opens a menu"));
        auto* column = new QVBoxLayout(button);
        column->setContentsMargins(8, 5, 8, 5);
        column->setSpacing(1);
        column->addWidget(new LauncherText(QStringLiteral("Record to"),
                                           designFont(11, Theme::FontWeight::regular),
                                           &HUDPalette::muted, button));
        auto* line = new QHBoxLayout();
        line->setSpacing(4);
        if (workspaceShowsSkeleton(model_.workspaceLoading.value(), value)) {
          auto* skeleton = new DSSkeleton(140, 12, 4, std::nullopt, button);
          skeleton->setObjectName(QStringLiteral("workspaceSkeleton"));
          line->addWidget(padded(skeleton, QMargins(0, 2, 0, 2), button));
        } else {
          line->addWidget(new LauncherText(q(value), designFont(13, Theme::FontWeight::semibold),
                                           &HUDPalette::fg, button, Qt::ElideMiddle),
                          1);
        }
        auto* chevron = new HUDGlyph(HUDIcon::chevronDown, 14, 2, button);
        tint(chevron, &HUDPalette::muted);
        line->addWidget(chevron);
        column->addLayout(line);
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        layout->addWidget(button);
        layout->addStretch();
        break;
      }
    }
    QWidget* current = current_;
    replaceWidget(current, next);
    current_ = next;
    slot_->layout()->addWidget(current_);
    current_->show();
  }

  LauncherModel& model_;
  QWidget* slot_ = nullptr;
  QWidget* current_ = nullptr;
  LauncherWatch watch_;
};

// The footer: Settings (Ctrl+,) and Help, and the key that opens the
// launcher.
class LauncherFooter final : public QWidget {
 public:
  explicit LauncherFooter(LauncherModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedHeight(42);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);
    auto* modelPtr = &model_;
    auto* settings = footerButton(HUDIcon::settings, QStringLiteral("Settings"),
                                  [modelPtr] { modelPtr->actions.openSettings(); });
    settings->setToolTip(QStringLiteral("Settings (Ctrl+,)"));
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), settings);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, settings, [settings] { settings->click(); });
    row->addWidget(settings);
    row->addWidget(footerButton(HUDIcon::help, QStringLiteral("Help"),
                                [modelPtr] { modelPtr->actions.openHelp(); }));
    row->addStretch();
    hint_ = new QWidget(this);
    auto* hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(0, 0, 8, 0);
    hintRow->setSpacing(6);
    hintRow_ = hintRow;
    row->addWidget(hint_);
    addEdgeDivider(this, DividerEdge::top);
    watch_.on([this] { refresh(); }, model_.openShortcut);
    refresh();
  }
  QWidget* hint() const { return hint_; }

 private:
  HUDButton* footerButton(HUDIcon icon, const QString& title, std::function<void()> action) {
    auto* button = new HUDButton(
        title,
        {HUDButtonStyle::Kind::ghost, 28, 8, 8, 8, 13, Theme::FontWeight::regular, 6, false, 0.4},
        std::move(action), this);
    button->setIcon(HUDButton::Icon{icon, 15, 1.75});
    return button;
  }

  void refresh() {
    while (QLayoutItem* item = hintRow_->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
    const auto shortcut = model_.openShortcut.value();
    hint_->setVisible(shortcut.has_value());
    if (!shortcut) return;
    auto* kbd = new HUDKbd(q(*shortcut), false, hint_);
    kbd->setAccessibleName(QString());
    hintRow_->addWidget(kbd);
    auto* text =
        new LauncherText(QStringLiteral("opens this"), designFont(12, Theme::FontWeight::regular),
                         &HUDPalette::muted, hint_);
    text->setAccessibleName(QString());
    hintRow_->addWidget(text);
    hint_->setAccessibleName(q(openShortcutSpokenLabel(*shortcut)));
  }

  LauncherModel& model_;
  QWidget* hint_ = nullptr;
  QHBoxLayout* hintRow_ = nullptr;
  LauncherWatch watch_;
};

}  // namespace

LauncherStartButton::LauncherStartButton(std::function<void()> press, QWidget* parent)
    : HUDRingButton(kStartRadius, false, std::move(press), parent) {
  speaksValue(this);
  setFixedHeight(42);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::TabFocus);
  bindDefaultAction(this);
  present(startButtonPresentation(std::nullopt, false, false));
}

void LauncherStartButton::present(const StartButtonPresentation& presentation) {
  presentation_ = presentation;
  setText(q(presentation.title));
  setEnabled(presentation.enabled);
  setAccessibleName(q(presentation.spokenLabel));
  setSpokenValue(this, q(presentation.spokenValue));
  setSpokenHint(this, q(presentation.spokenHint));
  // The spinner turns with the frame clock while it shows.
  if (presentation.mark == StartButtonPresentation::Mark::spinner) {
    FrameTicker::add(this);
  } else {
    FrameTicker::remove(this);
  }
  update();
}

LauncherStartButton::~LauncherStartButton() {
  FrameTicker::remove(this);
}

QSize LauncherStartButton::sizeHint() const {
  return {200, 42};
}

void LauncherStartButton::paintEvent(QPaintEvent*) {
  const HUDPalette& hud = hudPaletteOf(this);
  HUDButtonState state;
  state.enabled = isEnabled();
  state.hovering = isHovered();
  state.pressed = isDown();
  const HUDButtonLook look =
      hudButtonLook(HUDButtonStyle::Kind::primary, kStartDisabledOpacity, hud, state);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(look.opacity);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(look.plate));
  painter.drawPath(roundedRectPath(QRectF(rect()), kStartRadius));

  // The mark and the title, centred together, 10 px apart.
  const QFont font = designFont(14, Theme::FontWeight::medium);
  const QFontMetricsF metrics(font);
  const double titleWidth = metrics.horizontalAdvance(text());
  const bool hasMark = presentation_.mark != StartButtonPresentation::Mark::none;
  const double markSide = presentation_.mark == StartButtonPresentation::Mark::spinner ? 14 : 15;
  const double total = titleWidth + (hasMark ? markSide + 10 : 0);
  double x = (width() - total) / 2;
  const double mid = height() / 2.0;
  if (presentation_.mark == StartButtonPresentation::Mark::spinner) {
    paintSpinner(painter, QRectF(x, mid - 7, 14, 14), 2, Qt::white);
  } else if (presentation_.mark == StartButtonPresentation::Mark::recordDot) {
    QColor ring(Qt::white);
    ring.setAlphaF(0.3);
    painter.setPen(QPen(ring, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(x, mid - 7.5, 15, 15));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x + 1.5, mid - 6, 12, 12));
  }
  if (hasMark) x += markSide + 10;
  painter.setFont(font);
  painter.setPen(toQColor(look.label));
  painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());

  // The Enter key cap at the trailing edge, 2 px into the inset.
  const KeyCapLook cap = keyCapLook(hud, true);
  const QFont capFont = designFont(kKeyCapFontSize, Theme::FontWeight::medium);
  const QString key = QStringLiteral("Enter");
  const double capWidth = keyCapWidth(QFontMetricsF(capFont).horizontalAdvance(key));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF capRect(rtl ? 12 - 2 : width() - 12 + 2 - capWidth, mid - kKeyCapMinimumSide / 2,
                       capWidth, kKeyCapMinimumSide);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(cap.plate));
  painter.drawPath(roundedRectPath(capRect, kKeyCapRadius));
  painter.setFont(capFont);
  painter.setPen(toQColor(cap.text));
  painter.drawText(capRect, Qt::AlignCenter | Qt::TextSingleLine, key);
}

struct LauncherView::Watch {
  LauncherWatch fields;
};

LauncherView::LauncherView(LauncherModel& model, QWidget* parent)
    : QWidget(parent), model_(model), watch_(std::make_unique<Watch>()) {
  setFixedWidth(kWidth);
  setAccessibleName(QStringLiteral("Quendix recorder"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  main_ = new QWidget(this);
  auto* mainColumn = new QVBoxLayout(main_);
  mainColumn->setContentsMargins(0, 0, 0, 0);
  mainColumn->setSpacing(0);
  mainColumn->addWidget(makeHeader(main_));
  mainColumn->addWidget(makeMainBody(main_));
  mainColumn->addWidget(makeUploadStrip(main_));
  mainColumn->addWidget(makeFooter(main_));
  column->addWidget(main_);

  picker_ = new LauncherWindowPicker(model_, this);
  column->addWidget(picker_);

  signedOut_ = new QWidget(this);
  auto* signedOutColumn = new QVBoxLayout(signedOut_);
  signedOutColumn->setContentsMargins(0, 0, 0, 0);
  signedOutColumn->setSpacing(0);
  signedOutColumn->addWidget(makeHeader(signedOut_));
  auto* modelPtr = &model_;
  signedOutBody_ =
      new LauncherSignedOutBody([modelPtr] { modelPtr->actions.signIn(); }, signedOut_);
  signedOutColumn->addWidget(signedOutBody_);
  signedOutColumn->addWidget(makeFooter(signedOut_));
  column->addWidget(signedOut_);

  setup_ = new LauncherSetupView(model_, this);
  column->addWidget(setup_);

  watch_->fields.on([this] { showContent(); }, model_.gate, model_.page);
  watch_->fields.on([this] { rebuildBanners(); }, model_.banners);
  watch_->fields.on([this] { rebuildAudio(); }, model_.mode, model_.systemAudioSupported,
                    model_.deviceKindName);
  watch_->fields.on([this] { refreshTiles(); }, model_.mode, model_.sourcesDisabled);
  watch_->fields.on([this] { refreshStart(); }, model_.startDisabledReason, model_.isStarting,
                    model_.mode, model_.window, model_.windowsLoading);
  watch_->fields.on([this] { refreshStrip(); }, model_.uploadStrip);
  showContent();
  rebuildBanners();
  rebuildAudio();
  refreshTiles();
  refreshStart();
  refreshStrip();
}

LauncherView::~LauncherView() = default;

QWidget* LauncherView::makeHeader(QWidget* page) {
  return new LauncherHeader(model_, page);
}

QWidget* LauncherView::makeFooter(QWidget* page) {
  return new LauncherFooter(model_, page);
}

QWidget* LauncherView::makeMainBody(QWidget* page) {
  auto* body = new QWidget(page);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 14, 0, 14);
  column->setSpacing(14);
  const QMargins sides(14, 0, 14, 0);

  banners_ = new QWidget();
  auto* bannerColumn = new QVBoxLayout(banners_);
  bannerColumn->setContentsMargins(sides);
  bannerColumn->setSpacing(14);
  banners_->setParent(body);
  column->addWidget(banners_);

  auto* capture = new QWidget(body);
  auto* captureColumn = new QVBoxLayout(capture);
  captureColumn->setContentsMargins(sides);
  captureColumn->setSpacing(8);
  captureColumn->addWidget(new HUDSectionLabel(QStringLiteral("What to record"), capture));
  tileRow_ = new QWidget(capture);
  tileRow_->setAccessibleName(QStringLiteral("What to record"));
  auto* tiles = new QHBoxLayout(tileRow_);
  tiles->setContentsMargins(0, 0, 0, 0);
  tiles->setSpacing(6);
  int index = 0;
  for (const CaptureMode mode : kAllCaptureModes) {
    auto* tile = new SourceTile(
        mode, model_.mode.value() == mode, index++, [this, mode] { model_.chooseMode(mode); },
        tileRow_);
    tiles->addWidget(tile);
    tiles_.push_back(tile);
  }
  captureColumn->addWidget(tileRow_);
  column->addWidget(capture);

  card_ = new LauncherSourceCardView(model_);
  column->addWidget(padded(card_, sides, body));

  auto* divider = new HUDHDivider(body);
  divider->setFixedHeight(1);
  column->addWidget(divider);

  audio_ = new QWidget(body);
  auto* audioColumn = new QVBoxLayout(audio_);
  audioColumn->setContentsMargins(sides);
  audioColumn->setSpacing(0);
  audioColumn->addWidget(padded(new HUDSectionLabel(QStringLiteral("Audio and camera")),
                                QMargins(0, 0, 0, 6), audio_));
  column->addWidget(audio_);

  auto* startSection = new QWidget(body);
  auto* startColumn = new QVBoxLayout(startSection);
  startColumn->setContentsMargins(sides);
  startColumn->setSpacing(8);
  start_ = new LauncherStartButton(
      [this] {
        if (startButtonPresentation(model_).press == StartButtonPresentation::Press::openPicker) {
          model_.actions.openPicker();
        } else {
          model_.actions.start();
        }
      },
      startSection);
  startColumn->addWidget(start_);
  startCaption_ = new HUDCaption(QString(), std::nullopt, 12, 16, startSection);
  startCaption_->setAlignment(Qt::AlignHCenter);
  startColumn->addWidget(startCaption_);
  column->addWidget(startSection);
  return body;
}

QWidget* LauncherView::makeUploadStrip(QWidget* page) {
  strip_ = new QWidget(page);
  strip_->setFixedHeight(34);
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  auto* spinner = new HUDSpinner(12, 1.75, std::nullopt, 0.25, strip_);
  tint(spinner, &HUDPalette::muted);
  row->addWidget(spinner);
  stripText_ = new LauncherText(QString(), designFont(12, Theme::FontWeight::regular),
                                &HUDPalette::muted, strip_);
  row->addWidget(stripText_, 1);
  auto* modelPtr = &model_;
  auto* show = new LauncherTextLink(
      QStringLiteral("Show"), 12, [modelPtr] { modelPtr->actions.showUpload(); }, strip_);
  show->setObjectName(QStringLiteral("showUpload"));
  row->addWidget(show);
  addEdgeDivider(strip_, DividerEdge::top);
  return strip_;
}

void LauncherView::showContent() {
  content_ = launcherContent(model_.gate.value(), model_.page.value());
  // Hidden pages keep their keys to themselves, so no key is bound twice.
  main_->setVisible(content_ == LauncherContent::main);
  picker_->setVisible(content_ == LauncherContent::picker);
  signedOut_->setVisible(content_ == LauncherContent::signedOut);
  setup_->setVisible(content_ == LauncherContent::setup);
}

void LauncherView::rebuildBanners() {
  auto* column = static_cast<QVBoxLayout*>(banners_->layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const auto banners = model_.banners.value();
  auto* modelPtr = &model_;
  for (const auto& banner : banners) {
    auto* view = new LauncherBanner(
        banner, [modelPtr](const std::string& id) { modelPtr->actions.bannerAction(id); },
        banners_);
    column->addWidget(view);
    view->show();
  }
  banners_->setVisible(!banners.empty());
}

void LauncherView::rebuildAudio() {
  replaceWidget(audioRows_, new QWidget(audio_));
  auto* column = new QVBoxLayout(audioRows_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(new LauncherMicrophoneRow(model_, audioRows_));
  if (model_.mode.value() == CaptureMode::device) {
    column->addWidget(
        new LauncherStaticRow(HUDIcon::speaker, q(model_.deviceKindName.value() + " sound"),
                              QStringLiteral("Recorded from the device"), audioRows_));
  } else {
    column->addWidget(new LauncherCameraRow(model_, audioRows_));
    if (model_.systemAudioSupported.value()) {
      column->addWidget(new LauncherSystemAudioRow(model_, audioRows_));
    }
  }
  audio_->layout()->addWidget(audioRows_);
  audioRows_->show();
}

void LauncherView::refreshTiles() {
  for (SourceTile* tile : tiles_) tile->setOn(tile->mode() == model_.mode.value());
  tileRow_->setEnabled(!model_.sourcesDisabled.value());
}

void LauncherView::refreshStart() {
  const StartButtonPresentation p = startButtonPresentation(model_);
  start_->present(p);
  startCaption_->setText(q(p.caption.value_or("")));
  startCaption_->setVisible(p.caption.has_value());
  startCaption_->updateGeometry();
}

void LauncherView::refreshStrip() {
  const auto text = model_.uploadStrip.value();
  strip_->setVisible(text.has_value());
  stripText_->setText(q(text.value_or("")));
  strip_->setAccessibleName(q(text.value_or("")));
}

}  // namespace quendix::launcher
