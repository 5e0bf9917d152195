#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "design/panels/DSStandardWindow.h"
#include "design/panels/Screens.h"
#include "design/panels/StandardWindowHost.h"
#include "foundation/Subscription.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::design {

// The screens as Qt reports them, flipped into placement coordinates. Holds
// nothing: each reads the application's screens afresh.
class QtScreens final : public Screens {
 public:
  std::vector<ScreenInfo> screens() const override;
  Point pointerLocation() const override;
  std::optional<ScreenInfo> keyWindowScreen() const override;
  std::optional<ScreenInfo> mainScreen() const override;
};

// A standard window on Qt: a titled top-level holding the content (in a
// scroll area in the plain dress). Frames include the window manager's
// borders (_NET_FRAME_EXTENTS, as Qt reads them). Ctrl+W and Ctrl+M reach
// the window's logic with every modifier held, Caps Lock included, so only
// exactly Ctrl acts.
//
// Owns its widget. Main thread only.
class QtStandardWindowHost final : public StandardWindowHost {
 public:
  QtStandardWindowHost(const DSStandardWindow::Options& options, QWidget* content);
  ~QtStandardWindowHost() override;

  BottomLeftOriginRect frame() const override;
  void setFrame(const BottomLeftOriginRect& frame) override;
  void center() override;
  Size frameSizeFor(Size contentSize) const override;
  Size contentSizeFor(Size frameSize) const override;
  void setMinContentSize(Size size) override;
  Size minContentSize() const override;
  bool isVisible() const override;
  bool isMiniaturized() const override;
  void makeKeyAndOrderFront() override;
  void close() override;
  void miniaturize() override;
  void focusContentWithoutTextField() override;
  void setBackground(Color color) override;
  void setColorScheme(std::optional<ColorScheme> scheme) override;
  void setFrameChangeHandler(std::function<void()> handler) override;

  // The plain dress: the design system's background colour of the desktop's
  // scheme, now and after each change of the scheme.
  void followBackground(std::shared_ptr<AppearanceSource> appearance);

  // HUD chrome: the content draws its text in the theme's foreground colour,
  // now and after each change of the palette.
  void followTheme(HUDWindowTheme& theme);

  // Where the window's key equivalents go; true when one was handled.
  void setKeyHandler(std::function<bool(unsigned modifiers, char32_t key)> handler);
  QWidget* widget() const;
  // The screens the window is placed on.
  const Screens& screens() const { return screens_; }

 private:
  class Widget;
  QMargins frameMargins() const;

  QPointer<Widget> widget_;
  QtScreens screens_;
  bool resizable_;
  std::optional<ColorScheme> colorScheme_;
  std::shared_ptr<AppearanceSource> appearance_;
  Subscription appearanceObservation_;
  Subscription themeObservation_;
};

// Makes a standard window on Qt; `content` is called once. Colours follow
// `appearance` (null throws std::invalid_argument) and HUD chrome also
// `contrast` (null for a window without HUD chrome; with it, null throws
// std::invalid_argument); frames are remembered in the program's settings
// `defaults` (null throws std::invalid_argument).
std::shared_ptr<DSStandardWindow> makeStandardWindow(const DSStandardWindow::Options& options,
                                                     const std::function<QWidget*()>& content,
                                                     std::shared_ptr<AppearanceSource> appearance,
                                                     UserDefaults* defaults, HUDContrast* contrast);
// The Qt window of a standard window made by makeStandardWindow.
QWidget* standardWindowWidget(DSStandardWindow& window);

}  // namespace quendix::design
