#pragma once

#include <QWidget>
#include <optional>

namespace quendix::design {

class BorderOverlay;

// The frame of a HUD field of the screens' own making (the shortcut
// recorder): the content 10 px from the left and right edges on a `field`
// plate of radius 8, with a border inside the plate's outline whose colour
// and width tell the state the caller passes in (invalid, focused, hovered,
// at rest; see hudFieldChromeBorder). With a height the chrome is that high
// and centres the content; without one it is as high as the content.
class HUDFieldChrome final : public QWidget {
 public:
  HUDFieldChrome(QWidget* content, std::optional<double> height, QWidget* parent = nullptr);

  void setFocused(bool focused);
  void setInvalid(bool invalid);
  void setHovering(bool hovering);
  QWidget* content() const { return content_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void restyle();

  QWidget* content_;
  std::optional<int> height_;
  bool focused_ = false;
  bool invalid_ = false;
  bool hovering_ = false;
  BorderOverlay* border_ = nullptr;
};

}  // namespace quendix::design
