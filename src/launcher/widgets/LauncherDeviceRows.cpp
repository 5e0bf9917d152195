#include "launcher/widgets/LauncherDeviceRows.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/widgets/Accessibility.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/LevelBars.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Switch.h"
#include "design/widgets/Wells.h"
#include "launcher/LauncherTexts.h"
#include "launcher/presentation/LauncherPresentation.h"
#include "launcher/widgets/LauncherMenus.h"
#include "launcher/widgets/LauncherRows.h"
#include "launcher/widgets/LauncherText.h"
#include "launcher/widgets/LauncherTint.h"
#include "launcher/widgets/LauncherWatch.h"

namespace quendix::launcher {

using namespace design;

namespace {

// The row's menu opens 36 px in from its leading edge and 44 px below its
// top: 2 px under a 42 px row.
constexpr int kMenuX = 36;
constexpr int kMenuY = 44;

// The caption under a device row, lined up with the row's texts.
QWidget* rowCaption(const std::string& text, QWidget* parent) {
  auto* caption = new HUDCaption(QString::fromStdString(text), std::nullopt, 12, 16, parent);
  caption->setContentsMargins(42, 0, 0, 4);
  return caption;
}

// The live camera picture in the camera row: a 26 px disc filled by the
// picture (cropped, never squeezed), redrawn with the frame clock while
// shown; the muted disc while no picture has come.
class CameraThumbnail final : public QWidget {
 public:
  explicit CameraThumbnail(std::shared_ptr<CameraPreviewSession> session)
      : session_(std::move(session)),
        pictures_(dynamic_cast<const CameraPreviewPictures*>(session_.get())) {
    setFixedSize(26, 26);
    setAccessibleName(QStringLiteral("Camera preview"));
  }
  ~CameraThumbnail() override { FrameTicker::remove(this); }

 protected:
  void showEvent(QShowEvent*) override {
    if (pictures_) FrameTicker::add(this);
  }
  void hideEvent(QHideEvent*) override { FrameTicker::remove(this); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF disc(rect());
    const QImage picture = pictures_ ? pictures_->latestPicture() : QImage();
    if (picture.isNull()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(toQColor(hudPaletteOf(this).muted));
      painter.drawEllipse(disc);
      return;
    }
    QPainterPath clip;
    clip.addEllipse(disc);
    painter.setClipPath(clip);
    const QSizeF filled =
        QSizeF(picture.size()).scaled(disc.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(disc.center() - QPointF(filled.width(), filled.height()) / 2, filled),
                      picture);
  }

 private:
  std::shared_ptr<CameraPreviewSession> session_;
  const CameraPreviewPictures* pictures_;
};

}  // namespace

LauncherMenuRow::LauncherMenuRow(HUDIcon icon, const QString& label, const QString& value,
                                 std::function<std::vector<MenuEntry>()> entries,
                                 QWidget* accessory, QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)) {
  setFixedHeight(kLauncherRowHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  button_ = new HUDRowButton(
      8, false,
      [this] {
        const auto entries = entries_ ? entries_() : std::vector<MenuEntry>{};
        if (!anchorIsOnScreen(this)) return;
        popUpLauncherMenu(makeLauncherMenu(entries, 280), this, menuPoint());
      },
      this);
  speaksValue(button_);
  outer->addWidget(button_);

  auto* row = new QHBoxLayout(button_);
  row->setContentsMargins(kLauncherRowLeading, 0, kLauncherRowTrailing, 0);
  row->setSpacing(kLauncherRowSpacing);
  row->addWidget(new HUDWell(icon, {28, 7, 16}, button_), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout();
  column->setSpacing(1);
  column->addStretch();
  auto* labelText = new LauncherText(label, designFont(11, Theme::FontWeight::regular),
                                     &HUDPalette::muted, button_);
  value_ =
      new LauncherText(value, designFont(13, Theme::FontWeight::regular), &HUDPalette::fg, button_);
  column->addWidget(labelText);
  column->addWidget(value_);
  column->addStretch();
  row->addLayout(column, 1);
  if (accessory != nullptr) {
    accessory->setParent(button_);
    row->addWidget(accessory, 0, Qt::AlignVCenter);
  }
  auto* chevron = new HUDGlyph(HUDIcon::chevronDown, 14, 2, button_);
  tint(chevron, &HUDPalette::muted);
  row->addWidget(chevron, 0, Qt::AlignVCenter);

  button_->setAccessibleName(
      QString::fromStdString(launcherRowSpokenLabel(label.toStdString(), value.toStdString())));
  setSpokenHint(button_, QStringLiteral("Opens a menu"));
}

QPoint LauncherMenuRow::menuPoint() const {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  return {rtl ? width() - kMenuX : kMenuX, kMenuY};
}

struct LauncherDeviceRow::Watch {
  LauncherWatch fields;
};

LauncherDeviceRow::LauncherDeviceRow(LauncherModel& model, QWidget* parent)
    : QWidget(parent), model_(model), watch_(std::make_unique<Watch>()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

LauncherDeviceRow::~LauncherDeviceRow() = default;

void LauncherDeviceRow::place(QWidget* row, const std::optional<std::string>& caption) {
  replaceWidget(row_, row);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, row_);
  row_->show();
  replaceWidget(caption_, caption ? rowCaption(*caption, this) : nullptr);
  if (caption_ != nullptr) {
    layout()->addWidget(caption_);
    caption_->show();
  }
}

LauncherMicrophoneRow::LauncherMicrophoneRow(LauncherModel& model, QWidget* parent)
    : LauncherDeviceRow(model, parent) {
  watch_->fields.on([this] { rebuild(); }, model_.microphoneAccess, model_.microphones,
                    model_.selectedMicrophone, model_.microphoneCaption);
  rebuild();
}

void LauncherMicrophoneRow::rebuild() {
  auto* model = &model_;
  QWidget* row = nullptr;
  if (model_.microphoneAccess.value() != DeviceAccess::granted) {
    row = new LauncherAccessRow(
        HUDIcon::micOff, QStringLiteral("Microphone"), QStringLiteral("Can’t reach PulseAudio"),
        QString::fromUtf8(LauncherTexts::checkAgain), [model] { model->actions.allowMicrophone(); },
        this);
  } else {
    const bool on = model_.microphoneIsOn();
    QWidget* bars = on ? new HUDLevelBars(model_.micLevel.level, {5, 9, 13, 8, 5}, true) : nullptr;
    auto* menuRow = new LauncherMenuRow(
        on ? HUDIcon::mic : HUDIcon::micOff, QStringLiteral("Microphone"),
        QString::fromStdString(
            microphoneRowValue(model_.microphones.value(), model_.selectedMicrophone.value())),
        [model] {
          return launcherMenuEntries(
              LauncherMenuKind::microphone, model->microphones.value(),
              model->selectedMicrophone.value(),
              [model](const std::string& id) { model->chooseMicrophone(id); });
        },
        bars, this);
    new MicrophoneLevelValue(menuRow->button(), model_.micLevel.level, on);
    row = menuRow;
  }
  place(row, model_.microphoneCaption.value());
}

LauncherCameraRow::LauncherCameraRow(LauncherModel& model, QWidget* parent)
    : LauncherDeviceRow(model, parent) {
  watch_->fields.on([this] { rebuild(); }, model_.cameraAccess, model_.cameras,
                    model_.selectedCamera, model_.cameraCaption, model_.mode, model_.cameraSession);
  rebuild();
}

void LauncherCameraRow::rebuild() {
  auto* model = &model_;
  QWidget* row = nullptr;
  if (model_.cameraAccess.value() != DeviceAccess::granted) {
    row = new LauncherAccessRow(
        HUDIcon::camera, QStringLiteral("Camera"), QStringLiteral("No camera opens"),
        QString::fromUtf8(LauncherTexts::checkAgain), [model] { model->actions.allowCamera(); },
        this);
  } else {
    const bool on = model_.cameraIsOn();
    auto* menuRow = new LauncherMenuRow(
        HUDIcon::camera, QStringLiteral("Camera"),
        QString::fromStdString(
            cameraRowValue(model_.cameras.value(), model_.selectedCamera.value())),
        [model] {
          return launcherMenuEntries(LauncherMenuKind::camera, model->cameras.value(),
                                     model->selectedCamera.value(),
                                     [model](const std::string& id) { model->chooseCamera(id); });
        },
        on ? new CameraThumbnail(model_.cameraSession.value()) : nullptr, this);
    setSpokenValue(menuRow->button(), on ? QStringLiteral("Camera preview on") : QString());
    row = menuRow;
  }
  place(row, model_.cameraCaption.value());
}

struct LauncherSystemAudioRow::Watch {
  LauncherWatch fields;
};

LauncherSystemAudioRow::LauncherSystemAudioRow(LauncherModel& model, QWidget* parent)
    : QWidget(parent), model_(model), watch_(std::make_unique<Watch>()) {
  setMinimumHeight(kLauncherRowHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kLauncherRowLeading, 0, kLauncherRowTrailing, 0);
  row->setSpacing(kLauncherRowSpacing);
  row->addWidget(new HUDWell(HUDIcon::speaker, {28, 7, 16}, this), 0, Qt::AlignVCenter);

  texts_ = new QWidget(this);
  auto* column = new QVBoxLayout(texts_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  auto* title =
      new LauncherText(QStringLiteral("System audio"), designFont(13, Theme::FontWeight::regular),
                       &HUDPalette::fg, texts_);
  subtitle_ = new LauncherText(QString(), designFont(11, Theme::FontWeight::regular),
                               &HUDPalette::muted, texts_);
  // One element: the block speaks its title, with the caption as its hint.
  subtitle_->setAccessibleName(QString());
  texts_->setAccessibleName(QStringLiteral("System audio"));
  title->setAccessibleName(QString());
  column->addWidget(title);
  column->addWidget(subtitle_);
  row->addWidget(texts_, 1, Qt::AlignVCenter);

  auto* model_ptr = &model_;
  switch_ = new HUDSwitch(
      QStringLiteral("System audio"), model_.systemAudioOn.value(),
      [model_ptr](bool on) { model_ptr->setSystemAudio(on); }, this);
  row->addWidget(switch_, 0, Qt::AlignVCenter);

  watch_->fields.on([this] { refresh(); }, model_.systemAudioOn, model_.systemAudioCaption);
  refresh();
}

LauncherSystemAudioRow::~LauncherSystemAudioRow() = default;

void LauncherSystemAudioRow::refresh() {
  const auto caption = model_.systemAudioCaption.value();
  const SystemAudioSubtitle subtitle = systemAudioSubtitle(caption);
  subtitle_->setText(QString::fromStdString(subtitle.text));
  subtitle_->setAccessibleName(QString());
  subtitle_->setColorRole(subtitle.warns ? &HUDPalette::warn : &HUDPalette::muted);
  const QString hint = QString::fromStdString(caption.value_or(""));
  texts_->setToolTip(hint);
  texts_->setAccessibleDescription(hint);
  switch_->setOn(model_.systemAudioOn.value());
}

}  // namespace quendix::launcher
