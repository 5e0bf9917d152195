#pragma once

#include <QWidget>
#include <functional>

#include "design/HUDIcon.h"

namespace quendix::launcher {

class LauncherText;
class LauncherTextLink;

// The rows of the launcher's "Audio and camera" section share one frame: a
// 28 px icon well, a text column taking the free width, controls after it;
// 4 px before and 8 px after, 42 px high, so every row lines up.
inline constexpr int kLauncherRowHeight = 42;
inline constexpr int kLauncherRowLeading = 4;
inline constexpr int kLauncherRowTrailing = 8;
inline constexpr int kLauncherRowSpacing = 10;

// Stands in for the microphone or camera row while access to the device is
// not granted: a small muted label over the note that access is off, and an
// "Allow" link that runs `action` on every press. A container whose texts
// and link are spoken one by one.
class LauncherAccessRow final : public QWidget {
 public:
  LauncherAccessRow(design::HUDIcon icon, const QString& label, const QString& accessOffText,
                    const QString& actionTitle, std::function<void()> action,
                    QWidget* parent = nullptr);
  LauncherTextLink* allowLink() const { return allow_; }
  LauncherText* labelText() const { return label_; }
  LauncherText* accessOffText() const { return text_; }

 private:
  LauncherText* label_ = nullptr;
  LauncherText* text_ = nullptr;
  LauncherTextLink* allow_ = nullptr;
};

// A fixed line without controls (the device's own sound in device mode):
// the title over a small muted subtitle, spoken as one element.
class LauncherStaticRow final : public QWidget {
 public:
  LauncherStaticRow(design::HUDIcon icon, const QString& title, const QString& subtitle,
                    QWidget* parent = nullptr);
};

}  // namespace quendix::launcher
