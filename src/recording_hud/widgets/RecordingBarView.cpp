#include "recording_hud/widgets/RecordingBarView.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/LevelBars.h"
#include "design/widgets/NoteBox.h"
#include "design/widgets/Painting.h"

namespace quendix::hud {

namespace {

using design::HUDButtonStyle;

QColor toneColor(BarTone tone, const QWidget* widget) {
  const auto& palette = design::hudPaletteOf(widget);
  switch (tone) {
    case BarTone::fg:
      return design::toQColor(palette.fg);
    case BarTone::fg2:
      return design::toQColor(palette.fg2);
    case BarTone::muted:
      return design::toQColor(palette.muted);
    case BarTone::faint:
      return design::toQColor(palette.faint);
    case BarTone::warn:
      return design::toQColor(palette.warn);
    case BarTone::danger:
      return design::toQColor(palette.danger);
  }
  return design::toQColor(palette.fg);
}

QLabel* text(const QString& value, double size, design::Theme::FontWeight weight, BarTone tone,
             QWidget* parent) {
  auto* label = new QLabel(value, parent);
  label->setFont(design::designFont(size, weight));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, toneColor(tone, parent));
  label->setPalette(p);
  return label;
}

void setTone(QLabel* label, BarTone tone) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, toneColor(tone, label));
  label->setPalette(p);
}

HUDButtonStyle rowStyle(HUDButtonStyle::Kind kind) {
  return {kind, 28, 10, 10, 7, 12, design::Theme::FontWeight::medium, 6, false, 0.4};
}

// Two rounded bars, the pause mark.
class PauseGlyph final : public QWidget {
 public:
  PauseGlyph(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(int(size), int(size));
    setAccessibleName({});
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = toneColor(BarTone::warn, this);
    const double w = 0.3 * size_, h = 0.8 * size_, gap = 0.2 * size_;
    const double left = (size_ - (2 * w + gap)) / 2, top = (size_ - h) / 2;
    for (double x : {left, left + w + gap}) {
      QPainterPath path;
      path.addRoundedRect(QRectF(x, top, w, h), 0.1 * size_, 0.1 * size_);
      painter.fillPath(path, color);
    }
  }

 private:
  double size_;
};

// The recording dot; solid (this desktop's animations are not run here).
class LiveDot final : public QWidget {
 public:
  LiveDot(double size, QWidget* parent) : QWidget(parent) { setFixedSize(int(size), int(size)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(design::toQColor(design::hudPaletteOf(this).rec));
    painter.drawEllipse(rect());
  }
};

void hideLayer(QWidget* layer, bool hidden) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(layer->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(layer);
    layer->setGraphicsEffect(effect);
  }
  effect->setOpacity(hidden ? 0 : 1);
  layer->setAttribute(Qt::WA_TransparentForMouseEvents, hidden);
}

}  // namespace

struct RecordingBarView::Strip {
  QWidget* cluster = nullptr;
  design::MicrophoneLevelValue* levelValue = nullptr;
  QWidget* liveLayer = nullptr;
  QWidget* pausedLayer = nullptr;
  LiveDot* dot = nullptr;
  QLabel* clock = nullptr;
  QLabel* paused = nullptr;
  design::HUDLevelBars* levelBars = nullptr;
  design::HUDIconButton* pause = nullptr;
  design::HUDIconButton* resume = nullptr;
  design::HUDIconButton* restart = nullptr;
  design::HUDIconButton* remove = nullptr;
  design::HUDIconButton* notes = nullptr;
  design::HUDIconButton* camera = nullptr;
  design::HUDButton* stop = nullptr;
};

RecordingBarView::RecordingBarView(RecordingBarModel& model, Bindings bindings, QWidget* parent)
    : QWidget(parent), model_(model), bindings_(std::move(bindings)) {
  setAccessibleName("Recording controls");
  setFocusPolicy(Qt::StrongFocus);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  root_->setSizeConstraint(QLayout::SetFixedSize);
  auto watch = [this](auto& field) {
    subscriptions_.push_back(field.subscribeToChanges([this](const auto&) { refresh(); }));
  };
  watch(model_.seconds);
  watch(model_.isPaused);
  watch(model_.isSaving);
  watch(model_.isBusy);
  watch(model_.limitNotice);
  watch(model_.secondsUntilLimit);
  watch(model_.issues);
  watch(model_.confirmation);
  watch(model_.isMicrophoneOn);
  watch(model_.microphoneLost);
  watch(model_.isCameraOn);
  watch(model_.cameraLost);
  watch(model_.isCameraPreviewVisible);
  watch(model_.isNotesVisible);
  watch(model_.deviceName);
  refresh();
}

RecordingBarView::~RecordingBarView() = default;

bool RecordingBarView::sameShape(const BarPresentation& a, const BarPresentation& b) {
  auto rowsEqual = [](const BarPresentation::Row& x, const BarPresentation::Row& y) {
    if (x.id != y.id || x.isCapture != y.isCapture || x.isNotice != y.isNotice ||
        x.tone != y.tone || x.title != y.title || x.detail != y.detail ||
        x.buttons.size() != y.buttons.size()) {
      return false;
    }
    for (std::size_t i = 0; i < x.buttons.size(); ++i) {
      if (x.buttons[i].title != y.buttons[i].title) return false;
    }
    return true;
  };
  if (a.layout != b.layout || a.rows.size() != b.rows.size() || a.micPart != b.micPart ||
      a.deviceName != b.deviceName || a.restart.shown != b.restart.shown ||
      a.cameraPreview.shown != b.cameraPreview.shown ||
      a.cameraPreview.tooltip != b.cameraPreview.tooltip || a.stop.title != b.stop.title ||
      a.showsLiveDot != b.showsLiveDot) {
    return false;
  }
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    if (!rowsEqual(a.rows[i], b.rows[i])) return false;
  }
  return true;
}

void RecordingBarView::refresh() {
  auto p = presentBar(model_, bindings_ ? bindings_() : std::vector<ShortcutBinding>{});
  const bool rebuildNeeded = !built_ || !sameShape(p, shown_);
  shown_ = std::move(p);
  if (rebuildNeeded) rebuild();
  update(shown_);
}

void RecordingBarView::rebuild() {
  built_ = true;
  // The old rows go later: a rebuild may start inside one of their buttons.
  if (body_) {
    body_->hide();
    root_->removeWidget(body_);
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  root_->addWidget(body_);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  strip_ = std::make_unique<Strip>();
  const auto& p = shown_;

  for (const auto& row : p.rows) {
    const QMargins padding = row.isCapture ? QMargins(12, 10, 10, 10) : QMargins(12, 8, 8, 8);
    auto* box = new design::HUDNoteBox(row.tone, 9, padding, body_);
    auto* holder = new QWidget(body_);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(6, 6, 6, 0);
    holderLayout->addWidget(box);
    column->addWidget(holder);

    auto* content = new QWidget(box);
    box->contentLayout()->addWidget(content);
    auto* glyph = new design::HUDGlyph(row.icon, 15, 2, content);
    glyph->setColor(toneColor(row.iconTone, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = text(QString::fromStdString(row.title), 12,
                       row.titleSemibold ? design::Theme::FontWeight::semibold
                                         : design::Theme::FontWeight::regular,
                       BarTone::fg, content);
    title->setWordWrap(true);
    texts->addWidget(title);
    if (row.detail) {
      auto* detail = text(QString::fromStdString(*row.detail), 12, design::Theme::FontWeight::regular,
                          BarTone::fg2, content);
      detail->setWordWrap(true);
      texts->addWidget(detail);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (const auto& b : row.buttons) {
      const std::string id = row.id;
      const bool notice = row.isNotice;
      const auto which = b.which;
      auto* button = new design::HUDButton(
          QString::fromStdString(b.title), rowStyle(b.kind),
          [this, id, notice, which] {
            if (notice) {
              model_.onDismissLimitNotice();
            } else {
              model_.onIssueAction(id, which);
            }
          },
          content);
      button->setFocusPolicy(Qt::NoFocus);
      buttons->addWidget(button);
    }
    if (row.isCapture) {
      content->setFixedWidth(418);
      auto* layout = new QVBoxLayout(content);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(8);
      auto* top = new QHBoxLayout;
      top->setSpacing(8);
      top->addWidget(glyph, 0, Qt::AlignTop);
      top->addLayout(texts, 1);
      layout->addLayout(top);
      buttons->setContentsMargins(23, 0, 0, 0);
      buttons->addStretch(1);
      layout->addLayout(buttons);
    } else {
      auto* layout = new QHBoxLayout(content);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(8);
      layout->addWidget(glyph);
      layout->addLayout(texts, 1);
      layout->addLayout(buttons);
    }
  }

  // The strip.
  auto* strip = new QWidget(body_);
  strip->setFixedHeight(50);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(16, 0, 6, 0);
  row->setSpacing(p.layout == BarPresentation::Layout::normal ? 2 : 0);
  column->addWidget(strip);

  auto* cluster = new QWidget(strip);
  auto* stack = new QGridLayout(cluster);
  stack->setContentsMargins(0, 0, 0, 0);
  auto& s = *strip_;
  s.cluster = cluster;
  s.levelValue =
      new design::MicrophoneLevelValue(cluster, model_.micLevel.level, p.speaksMicrophoneLevel);
  s.pausedLayer = new QWidget(cluster);
  {
    auto* layout = new QHBoxLayout(s.pausedLayer);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(8);
    layout->addWidget(new PauseGlyph(12, s.pausedLayer));
    s.paused = text({}, 14, design::Theme::FontWeight::semibold, BarTone::warn, s.pausedLayer);
    layout->addWidget(s.paused);
  }
  if (p.layout == BarPresentation::Layout::normal) {
    s.liveLayer = new QWidget(cluster);
    auto* layout = new QHBoxLayout(s.liveLayer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (p.showsLiveDot) {
      s.dot = new LiveDot(10, s.liveLayer);
      layout->addWidget(s.dot);
      layout->addSpacing(8);
    }
    s.clock = text({}, 14, design::Theme::FontWeight::semibold, BarTone::fg, s.liveLayer);
    s.clock->setMinimumWidth(44);
    layout->addWidget(s.clock);
    if (p.micPart == BarPresentation::MicPart::noMic) {
      layout->addSpacing(4);
      layout->addWidget(text("No mic", 12, design::Theme::FontWeight::regular, BarTone::muted,
                             s.liveLayer));
      layout->addSpacing(8);
    } else if (p.micPart == BarPresentation::MicPart::levelBars) {
      layout->addSpacing(6);
      s.levelBars = new design::HUDLevelBars(model_.micLevel.level, {5, 10, 7, 4},
                                             p.levelBarsActive, s.liveLayer);
      layout->addWidget(s.levelBars);
      layout->addSpacing(8);
    }
    if (p.deviceName) {
      auto* glyph = new design::HUDGlyph(design::HUDIcon::phone, 13, 1.75, s.liveLayer);
      glyph->setColor(toneColor(BarTone::muted, this));
      layout->addWidget(glyph);
      layout->addSpacing(4);
      auto* name = text(QString::fromStdString(*p.deviceName), 13,
                        design::Theme::FontWeight::regular, BarTone::muted, s.liveLayer);
      name->setMaximumWidth(160);
      layout->addWidget(name);
      layout->addSpacing(6);
    }
    stack->addWidget(s.liveLayer, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  }
  stack->addWidget(s.pausedLayer, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(cluster);

  auto iconButton = [&](design::HUDIcon icon, const BarPresentation::IconButton& b,
                        std::function<void()> action) {
    design::HUDIconButton::Options options{34, 8, 16, 1.9};
    options.spokenLabel = QString::fromStdString(b.spokenLabel);
    auto* button = new design::HUDIconButton(icon, QString::fromStdString(b.tooltip), options,
                                             std::move(action), strip);
    row->addWidget(button);
    return button;
  };
  auto divider = [&] {
    auto* line = new QWidget(strip);
    line->setFixedSize(1, 22);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, design::toQColor(design::hudPaletteOf(this).hair));
    line->setPalette(pal);
    row->addSpacing(4);
    row->addWidget(line);
    row->addSpacing(4);
  };

  const HUDButtonStyle stopStyle{HUDButtonStyle::Kind::primary, 34, 14, 14, 8, 13,
                                 design::Theme::FontWeight::medium, 6, false,
                                 p.stop.disabledOpacity};
  if (p.layout == BarPresentation::Layout::normal) {
    divider();
    BarPresentation::IconButton resume = p.pauseResume;
    s.pause = iconButton(design::HUDIcon::pause, p.pauseResume, [this] { model_.onPauseResume(); });
    s.resume = iconButton(design::HUDIcon::play, resume, [this] { model_.onPauseResume(); });
    if (p.restart.shown) {
      s.restart = iconButton(design::HUDIcon::restart, p.restart, [this] { model_.onAskRestart(); });
    }
    row->addSpacing(4);
    s.stop = new design::HUDButton(QString::fromStdString(p.stop.title), stopStyle,
                                   [this] { model_.onStop(); }, strip);
    s.stop->setFocusPolicy(Qt::NoFocus);
    row->addWidget(s.stop);
    row->addSpacing(4);
    divider();
    s.remove = iconButton(design::HUDIcon::trash, p.remove, [this] { model_.onAskDelete(); });
    divider();
    s.notes = iconButton(design::HUDIcon::notes, p.notes, [this] { model_.onNotes(); });
    if (p.cameraPreview.shown) {
      s.camera = iconButton(design::HUDIcon::camera, p.cameraPreview,
                            [this] { model_.onToggleCameraPreview(); });
    }
    auto* grip = new design::HUDGlyph(design::HUDIcon::grip, 18, 0, strip);
    grip->setColor(toneColor(BarTone::faint, this));
    grip->setToolTip("Drag to move");
    grip->setFixedWidth(20);
    row->addWidget(grip);
  } else {
    row->addSpacing(16);
    row->addStretch(1);
    s.stop = new design::HUDButton(QString::fromStdString(p.stop.title), stopStyle,
                                   [this] { model_.onStop(); }, strip);
    s.stop->setFocusPolicy(Qt::NoFocus);
    row->addSpacing(4);
    row->addWidget(s.stop);
    row->addSpacing(4);
  }
}

void RecordingBarView::update(const BarPresentation& p) {
  auto& s = *strip_;
  s.paused->setText(QString::fromStdString(p.pausedText));
  if (s.liveLayer) {
    hideLayer(s.liveLayer, p.showsPausedLayer);
    s.clock->setText(QString::fromStdString(p.clockText));
    setTone(s.clock, p.clockTone);
  }
  hideLayer(s.pausedLayer, !p.showsPausedLayer && s.liveLayer);
  if (s.levelBars) s.levelBars->setActive(p.levelBarsActive);
  auto apply = [](design::HUDIconButton* button, const BarPresentation::IconButton& b) {
    if (!button) return;
    button->setEnabled(b.enabled);
    button->setOn(b.selected);
    button->setToolTip(QString::fromStdString(b.tooltip));
  };
  if (s.pause) {
    s.pause->setVisible(!model_.isPaused.value());
    s.resume->setVisible(model_.isPaused.value());
  }
  apply(s.pause, p.pauseResume);
  apply(s.resume, p.pauseResume);
  apply(s.restart, p.restart);
  apply(s.remove, p.remove);
  apply(s.notes, p.notes);
  apply(s.camera, p.cameraPreview);
  s.stop->setEnabled(p.stop.enabled);
  s.stop->setToolTip(QString::fromStdString(p.stop.tooltip));
  s.cluster->setAccessibleName(QString::fromStdString(p.spokenLabel));
  s.levelValue->setOn(p.speaksMicrophoneLevel);
}

void RecordingBarView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    pressBarKey(model_, HUDKey::escape);
  } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    pressBarKey(model_, HUDKey::returnKey);
  } else {
    QWidget::keyPressEvent(event);
  }
}

// --- Confirmation -----------------------------------------------------------

RecordingBarConfirmView::RecordingBarConfirmView(RecordingBarModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setAccessibleName("Confirm");
  setFocusPolicy(Qt::StrongFocus);
  setFixedWidth(340);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  title_ = text({}, 13, design::Theme::FontWeight::semibold, BarTone::fg, this);
  body_ = text({}, 12, design::Theme::FontWeight::regular, BarTone::fg2, this);
  body_->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(body_);
  column->addLayout(texts);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto style = [](HUDButtonStyle::Kind kind) {
    return HUDButtonStyle{kind, 30, 12, 12, 8, 13, design::Theme::FontWeight::medium, 6, false,
                          0.4};
  };
  keep_ = new design::HUDButton("Keep recording  Enter", style(HUDButtonStyle::Kind::outline),
                                [this] { pressConfirmKey(model_, HUDKey::returnKey); }, this);
  restart_ = new design::HUDButton("Restart", style(HUDButtonStyle::Kind::outline),
                                   [this] { pressConfirm(model_); }, this);
  remove_ = new design::HUDButton("Delete", style(HUDButtonStyle::Kind::destructive),
                                  [this] { pressConfirm(model_); }, this);
  // Tab reaches every button; Return and Escape still answer for the view,
  // as the buttons leave those keys to it.
  for (auto* b : {keep_, restart_, remove_}) buttons->addWidget(b);
  setTabOrder(keep_, restart_);
  setTabOrder(restart_, remove_);
  column->addLayout(buttons);
  subscriptions_.push_back(
      model_.confirmation.subscribeToChanges([this](const auto&) { refresh(); }));
  subscriptions_.push_back(model_.isBusy.subscribeToChanges([this](const auto&) { refresh(); }));
  refresh();
}

void RecordingBarConfirmView::refresh() {
  const auto p = presentConfirmation(model_);
  title_->setText(QString::fromStdString(p.title));
  body_->setText(QString::fromStdString(p.body));
  restart_->setVisible(p.isRestart);
  remove_->setVisible(!p.isRestart);
  for (auto* b : {keep_, restart_, remove_}) b->setEnabled(p.buttonsEnabled);
}

void RecordingBarConfirmView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      pressConfirmKey(model_, HUDKey::escape);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      pressConfirmKey(model_, HUDKey::returnKey);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

namespace {

// Hands a window's moves and deactivation to the controller.
class WindowEvents final : public QObject {
 public:
  WindowEvents(QObject* parent, std::function<void()> didMove, std::function<void()> didResignKey)
      : QObject(parent), didMove_(std::move(didMove)), didResignKey_(std::move(didResignKey)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move && didMove_) didMove_();
    if (event->type() == QEvent::WindowDeactivate && didResignKey_) didResignKey_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> didMove_;
  std::function<void()> didResignKey_;
};

}  // namespace

RecordingBarController::WindowFactory recordingBarWindows(RecordingBarView::Bindings bindings,
                                                          design::PanelEnvironment& panels,
                                                          std::function<void()> didMove,
                                                          std::function<void()> didResignKey) {
  return [bindings = std::move(bindings), &panels, didMove = std::move(didMove),
          didResignKey = std::move(didResignKey)](
             const design::DSHUDPanel::WindowSettings& settings,
             RecordingBarModel& model) -> std::shared_ptr<design::PanelWindow> {
    auto window =
        design::QtPanelWindow::create(settings, new RecordingBarView(model, bindings), panels);
    if (auto* widget = window->widget()) {
      widget->installEventFilter(new WindowEvents(widget, didMove, didResignKey));
    }
    return window;
  };
}

bool isKeyWindow(const design::PanelWindow& window) {
  const auto* qt = dynamic_cast<const design::QtPanelWindow*>(&window);
  return qt && qt->widget() && qt->widget()->isActiveWindow();
}

RecordingBarController::WindowFactory confirmationWindows(design::PanelEnvironment& panels) {
  return [&panels](const design::DSHUDPanel::WindowSettings& settings,
                   RecordingBarModel& model) -> std::shared_ptr<design::PanelWindow> {
    return design::QtPanelWindow::create(settings, new RecordingBarConfirmView(model), panels);
  };
}

}  // namespace quendix::hud
