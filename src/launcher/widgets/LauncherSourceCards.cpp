#include "launcher/widgets/LauncherSourceCards.h"

#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "design/widgets/AppIcon.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "launcher/presentation/LauncherPresentation.h"
#include "launcher/widgets/LauncherAppIcon.h"
#include "launcher/widgets/LauncherBanner.h"
#include "launcher/widgets/LauncherMenus.h"
#include "launcher/widgets/LauncherTint.h"
#include "launcher/widgets/LauncherWatch.h"
#include "launcher/widgets/SourceTiles.h"

namespace quendix::launcher {

using namespace design;

struct LauncherSourceCardView::Watch {
  LauncherWatch fields;
};

namespace {

// A card with its caption under it (6 px apart, 2 px in from the sides).
QWidget* withCaption(QWidget* card, const std::optional<std::string>& caption, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  card->setParent(holder);
  column->addWidget(card);
  if (caption) {
    auto* text = new HUDCaption(QString::fromStdString(*caption), std::nullopt, 12, 16, holder);
    text->setObjectName(QStringLiteral("cardCaption"));
    text->setContentsMargins(2, 0, 2, 0);
    column->addWidget(text);
  }
  return holder;
}

HUDWell* cardWell(HUDIcon icon) {
  return new HUDWell(icon, {32, 8, 18});
}

// A rounded `seg` square with the window glyph: the card without a window.
class WindowPlaceholder final : public QWidget {
 public:
  WindowPlaceholder() {
    setFixedSize(32, 32);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    glyph_ = new HUDGlyph(HUDIcon::window, 18, 1.75, this);
    layout->addWidget(glyph_, 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const HUDPalette& hud = hudPaletteOf(this);
    glyph_->setColor(toQColor(hud.muted));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(hud.seg));
    painter.drawPath(roundedRectPath(QRectF(rect()), 8));
  }

 private:
  HUDGlyph* glyph_;
};

// Menus of the display and device cards open 212 px before the button's
// leading edge and 38 px below its top.
void popUpCardMenu(std::vector<MenuEntry> entries, QWidget* anchor) {
  if (!anchorIsOnScreen(anchor)) return;
  const bool rtl = anchor->layoutDirection() == Qt::RightToLeft;
  popUpLauncherMenu(makeLauncherMenu(entries, 280), anchor,
                    QPoint(rtl ? anchor->width() + 212 : -212, 38));
}

}  // namespace

LauncherSourceCardView::LauncherSourceCardView(LauncherModel& model, QWidget* parent)
    : QWidget(parent), model_(model), watch_(std::make_unique<Watch>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  watch_->fields.on([this] { rebuild(); }, model_.mode, model_.displays, model_.selectedDisplay,
                    model_.displayCaption, model_.sourcesDisabled, model_.window,
                    model_.windowsLoading, model_.windowCaption, model_.areaSize,
                    model_.areaCaption, model_.deviceStatus, model_.devices, model_.selectedDevice,
                    model_.deviceKindName);
  rebuild();
}

LauncherSourceCardView::~LauncherSourceCardView() = default;

void LauncherSourceCardView::rebuild() {
  QWidget* next = nullptr;
  switch (model_.mode.value()) {
    case CaptureMode::screen:
      next = makeDisplayCard();
      break;
    case CaptureMode::window:
      next = makeWindowCard();
      break;
    case CaptureMode::area:
      next = makeAreaCard();
      break;
    case CaptureMode::device:
      next = makeDeviceCard();
      break;
  }
  next->setParent(this);
  replaceWidget(card_, next);
  layout()->addWidget(card_);
  card_->show();
}

QWidget* LauncherSourceCardView::makeDisplayCard() {
  const auto displays = model_.displays.value();
  HUDButton* change = makeChangeButton(QStringLiteral("Change"), nullptr, nullptr);
  change->setObjectName(QStringLiteral("change"));
  QObject::connect(change, &QAbstractButton::clicked, change, [this, change] {
    auto* model = &model_;
    popUpCardMenu(launcherMenuEntries(LauncherMenuKind::display, model->displays.value(),
                                      model->selectedDisplay.value(),
                                      [model](const std::string& id) { model->chooseDisplay(id); }),
                  change);
  });
  applyChangeButtonState(change,
                         displayChangeButton(displays.size(), model_.sourcesDisabled.value()));
  auto* card = new SourceCard(displayCardTexts(displays, model_.selectedDisplay.value()),
                              cardWell(HUDIcon::display), change);
  return withCaption(card, model_.displayCaption.value(), this);
}

QWidget* LauncherSourceCardView::makeWindowCard() {
  const auto window = model_.window.value();
  const std::string caption = model_.windowCaption.value();
  const WindowCardPresentation p =
      windowCardPresentation(window, model_.windowsLoading.value(), caption);
  SourceCard* card = nullptr;
  switch (p.which) {
    case WindowCardPresentation::Case::window: {
      auto* model = &model_;
      HUDButton* change = makeChangeButton(
          QStringLiteral("Change"), [model] { model->actions.openPicker(); }, nullptr);
      change->setObjectName(QStringLiteral("change"));
      card = new SourceCard(p.texts,
                            new HUDAppIcon(appIconImage(window->icon),
                                           QString::fromStdString(window->appName), 32, 8),
                            change);
      break;
    }
    case WindowCardPresentation::Case::loading: {
      auto* spinner = new HUDSpinner(20, 2.5, std::nullopt, 0.2);
      tint(spinner, &HUDPalette::muted);
      auto* frame = new QWidget();
      frame->setFixedSize(32, 32);
      auto* layout = new QVBoxLayout(frame);
      layout->setContentsMargins(6, 6, 6, 6);
      spinner->setParent(frame);
      layout->addWidget(spinner);
      card = new SourceCard(p.texts, frame, nullptr);
      break;
    }
    case WindowCardPresentation::Case::none:
      card = new SourceCard(p.texts, new WindowPlaceholder(), nullptr);
      break;
  }
  return withCaption(card, p.showsCaption ? std::optional<std::string>(caption) : std::nullopt,
                     this);
}

QWidget* LauncherSourceCardView::makeAreaCard() {
  auto* model = &model_;
  HUDButton* select = makeChangeButton(
      QStringLiteral("Select area\u2026"), [model] { model->actions.selectArea(); }, nullptr);
  select->setObjectName(QStringLiteral("change"));
  auto* card = new SourceCard(areaCardTexts(model_.areaSize.value(), model_.areaCaption.value()),
                              cardWell(HUDIcon::area), select);
  return withCaption(card, std::nullopt, this);
}

QWidget* LauncherSourceCardView::makeDeviceCard() {
  const LauncherDeviceStatus status = model_.deviceStatus.value();
  auto* model = &model_;
  if (status.kind == LauncherDeviceStatus::Kind::problem && status.banner) {
    auto* banner = new LauncherBanner(
        *status.banner, [model](const std::string& id) { model->actions.bannerAction(id); });
    return withCaption(banner, std::nullopt, this);
  }
  const auto devices = model_.devices.value();
  const SourceCardTexts texts = deviceCardTexts(status, devices, model_.selectedDevice.value(),
                                                model_.deviceKindName.value());
  QWidget* trailing = nullptr;
  if (status.kind == LauncherDeviceStatus::Kind::searching) {
    auto* holder = new QWidget();
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 6, 0);
    auto* spinner = new HUDSpinner(16, 2, std::nullopt, 0.2, holder);
    tint(spinner, &HUDPalette::muted);
    layout->addWidget(spinner);
    trailing = holder;
  } else {
    HUDButton* change = makeChangeButton(QStringLiteral("Change"), nullptr, nullptr);
    change->setObjectName(QStringLiteral("change"));
    QObject::connect(change, &QAbstractButton::clicked, change, [model, change] {
      popUpCardMenu(
          launcherMenuEntries(LauncherMenuKind::device, model->devices.value(),
                              model->selectedDevice.value(),
                              [model](const std::string& id) { model->chooseDevice(id); }),
          change);
    });
    applyChangeButtonState(change, deviceChangeButton(devices.size()));
    trailing = change;
  }
  return withCaption(new SourceCard(texts, cardWell(HUDIcon::phone), trailing), std::nullopt, this);
}

}  // namespace quendix::launcher
