#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "design/HUDContrast.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/widgets/Surface.h"
#include "foundation/MainLoop.h"
#include "launcher/widgets/LauncherPanel.h"
#include "launcher/widgets/LauncherView.h"
#include "platform/appearance/fake/FakeAppearance.h"

namespace quendix::launcher {
namespace {

class LauncherPanelTest : public ::testing::Test {
 protected:
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
      loop.runPending();
    }
  }

  MainLoop loop;
  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::PanelEnvironment panels{appearance, options};
  LauncherModel model;
};

TEST_F(LauncherPanelTest, FitsTheViewAndReportsItsSizeChanges) {
  LauncherPanel panel(model, panels);
  ASSERT_NE(panel.view(), nullptr);
  auto& window = design::qtWindow(panel.panel());
  EXPECT_EQ(window.surface()->cornerRadius(), 12);
  panel.fitKeepingTop();
  const BottomLeftOriginRect main = panel.frame();
  EXPECT_EQ(main.width, 360);
  EXPECT_EQ(main.height, panel.view()->sizeHint().height());

  int changes = 0;
  panel.setContentSizeChanged([&] { ++changes; });
  model.gate.set(LauncherGate::signedOut);
  settle();
  EXPECT_GE(changes, 1) << "a shorter page is reported, so the controller refits";
  panel.fitKeepingTop();
  EXPECT_LT(panel.frame().height, main.height) << "fitted to the page shown now, also while out";
  EXPECT_EQ(panel.frame().maxY(), main.maxY()) << "the top edge stays";
  EXPECT_FALSE(panel.isVisible());
}

}  // namespace
}  // namespace quendix::launcher
