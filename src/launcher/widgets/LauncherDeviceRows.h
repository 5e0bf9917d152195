#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/HUDIcon.h"
#include "design/widgets/IconButtons.h"
#include "launcher/LauncherModel.h"

namespace quendix::design {
class HUDSwitch;
}  // namespace quendix::design

namespace quendix::launcher {

class LauncherText;

// A camera preview session whose pictures the camera row's thumbnail
// shows; with a session that has none the thumbnail is a plain disc.
class CameraPreviewPictures {
 public:
  virtual ~CameraPreviewPictures() = default;
  // The newest camera picture; null before the first. Main thread.
  virtual QImage latestPicture() const = 0;
};

// A row that opens a menu: the icon well, a small muted label over the
// current value (cut at its end), an accessory (level meter, camera
// thumbnail) and a chevron. Pressing it builds the menu from `entries` at
// that moment and opens it 2 px under the row, under its texts. Spoken as
// "label: value", hinted "Opens a menu".
class LauncherMenuRow final : public QWidget {
 public:
  LauncherMenuRow(design::HUDIcon icon, const QString& label, const QString& value,
                  std::function<std::vector<MenuEntry>()> entries, QWidget* accessory,
                  QWidget* parent = nullptr);
  design::HUDRowButton* button() const { return button_; }
  LauncherText* valueText() const { return value_; }
  // Where the menu opens, in the row's coordinates.
  QPoint menuPoint() const;

 private:
  design::HUDRowButton* button_ = nullptr;
  LauncherText* value_ = nullptr;
  std::function<std::vector<MenuEntry>()> entries_;
};

// The microphone, camera and app-sound rows of the "Audio and camera"
// section, drawn anew from the model when a value they show changes. The
// menus and the switch write the user's choice into the model.
//
// Main thread; `model` must outlive the rows.

// A device row (its menu row, or the row that asks for access) with the
// model's caption for it underneath.
class LauncherDeviceRow : public QWidget {
 public:
  ~LauncherDeviceRow() override;
  QWidget* row() const { return row_; }
  QWidget* caption() const { return caption_; }

 protected:
  LauncherDeviceRow(LauncherModel& model, QWidget* parent);
  // Puts `row` in the last one's place, and the caption, if any, under it.
  void place(QWidget* row, const std::optional<std::string>& caption);

  LauncherModel& model_;
  struct Watch;
  std::unique_ptr<Watch> watch_;

 private:
  QWidget* row_ = nullptr;
  QWidget* caption_ = nullptr;
};

class LauncherMicrophoneRow final : public LauncherDeviceRow {
 public:
  explicit LauncherMicrophoneRow(LauncherModel& model, QWidget* parent = nullptr);

 private:
  void rebuild();
};

class LauncherCameraRow final : public LauncherDeviceRow {
 public:
  explicit LauncherCameraRow(LauncherModel& model, QWidget* parent = nullptr);

 private:
  void rebuild();
};

class LauncherSystemAudioRow final : public QWidget {
 public:
  explicit LauncherSystemAudioRow(LauncherModel& model, QWidget* parent = nullptr);
  ~LauncherSystemAudioRow() override;
  design::HUDSwitch* toggle() const { return switch_; }
  LauncherText* subtitle() const { return subtitle_; }
  QWidget* texts() const { return texts_; }

 private:
  void refresh();
  LauncherModel& model_;
  QWidget* texts_ = nullptr;
  LauncherText* subtitle_ = nullptr;
  design::HUDSwitch* switch_ = nullptr;
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace quendix::launcher
