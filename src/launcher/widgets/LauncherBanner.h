#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "design/widgets/HUDBanner.h"
#include "launcher/LauncherModel.h"

namespace quendix::design {
class HUDButton;
class HUDGlyph;
class HUDText;
}  // namespace quendix::design

namespace quendix::launcher {

class LauncherText;

// One launcher notice on its tone's note box: the icon, a semibold title,
// an optional message, and an optional outline button lined up under the
// title that hands the notice's id to `action`. Texts wrap and make it
// taller, never cut. It has no close control: it goes when its owner drops
// it. A container whose texts and button are spoken one by one.
class LauncherBanner final : public design::HUDBannerFrame {
 public:
  using Content = LauncherBannerModel;
  LauncherBanner(Content content, std::function<void(const std::string&)> action,
                 QWidget* parent = nullptr);
  const Content& content() const { return content_; }
  design::HUDGlyph* icon() const { return iconGlyph(); }
  design::HUDText* titleText() const { return title_; }
  design::HUDText* messageText() const { return message_; }
  design::HUDButton* actionButton() const { return button_; }

 protected:
  void applyColors() override;

 private:
  Content content_;
  std::function<void(const std::string&)> action_;
  design::HUDText* title_ = nullptr;
  design::HUDText* message_ = nullptr;
  design::HUDButton* button_ = nullptr;
};

}  // namespace quendix::launcher
