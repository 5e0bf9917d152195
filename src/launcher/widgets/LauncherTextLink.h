#pragma once

#include <QAbstractButton>
#include <functional>

namespace quendix::design {
class FocusRing;
}  // namespace quendix::design

namespace quendix::launcher {

// A text link of the launcher ("Allow", "Try again", "Show"): its title in
// the HUD palette's `link` colour at `fontSize` medium, no plate, at least
// 24 px high with its whole rectangle taking clicks, and the HUD focus ring
// of radius 4.
class LauncherTextLink final : public QAbstractButton {
 public:
  LauncherTextLink(const QString& title, double fontSize, std::function<void()> action,
                   QWidget* parent = nullptr);
  QColor textColor() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void()> action_;
  design::FocusRing* ring_ = nullptr;
};

}  // namespace quendix::launcher
