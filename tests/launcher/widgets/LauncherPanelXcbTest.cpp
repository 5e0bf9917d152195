#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "LauncherXcbFixture.h"
#include "design/HUDContrast.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "foundation/MainLoop.h"
#include "launcher/widgets/LauncherPanel.h"
#include "launcher/widgets/LauncherView.h"
#include "launcher/widgets/LauncherWindowPicker.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "support/qt/XDisplay.h"

// The launcher's panel on a real X display (Xvfb and openbox of
// scripts/with-test-env.sh): the keys typed with xdotool reach its pages.

namespace quendix::launcher {
namespace {

using namespace std::chrono_literals;

class LauncherPanelXcbTest : public LauncherXcbFixture {
 protected:
  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::PanelEnvironment panels{appearance, options};
};

TEST_F(LauncherPanelXcbTest, KeysReachThePanelsPages) {
  LauncherModel model;
  int starts = 0, closes = 0;
  std::vector<std::uint32_t> chosen;
  model.actions.start = [&] { ++starts; };
  model.actions.openPicker = [&] { model.page.set(LauncherPage::picker); };
  model.actions.closePicker = [&] { model.page.set(LauncherPage::main); };
  model.actions.chooseWindow = [&](std::uint32_t id) { chosen.push_back(id); };
  model.actions.close = [&] { ++closes; };
  model.pickerApps.set(
      {{1, "Notes", nullptr, {{10, "Groceries", "800 \u00D7 600", {}, false}}, 10},
       {2, "Mail", nullptr, {{20, "Quarterly report", "800 \u00D7 600", {}, false}}, 20}});

  LauncherPanel panel(model, panels);
  panel.setFrame({300, 200, 360, 600});
  panel.fitKeepingTop();
  panel.present(0);
  const WId id = design::qtWindow(panel.panel()).widget()->winId();
  panelId_ = id;
  ASSERT_TRUE(waitForActive(id, 2s) && pumpUntil([&] { return panel.isKey(); }))
      << "the launcher takes the keyboard";

  EXPECT_TRUE(keys("key ctrl+2", [&] { return model.mode.value() == CaptureMode::window; }));
  EXPECT_TRUE(keys("key Return", [&] { return model.page.value() == LauncherPage::picker; }))
      << "Start without a window opens the picker";
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(
      keys("key ctrl+f type quarterly", [&] { return model.pickerQuery.value() == "quarterly"; }));
  model.pickerHighlight.set(20u);
  EXPECT_TRUE(keys("key Return", [&] { return chosen == std::vector<std::uint32_t>{20}; }));
  EXPECT_TRUE(keys("key Escape", [&] { return model.page.value() == LauncherPage::main; }))
      << "Escape leaves the picker from its search field";
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(keys("key Escape", [&] { return closes == 1; })) << "and closes the main page";
}

TEST_F(LauncherPanelXcbTest, TheWindowFitsEachPageAfterASwitch) {
  LauncherModel model;
  model.pickerApps.set(
      {{1, "Notes", nullptr, {{10, "Groceries", "800 \u00D7 600", {}, false}}, 10},
       {2, "Mail", nullptr, {{20, "Quarterly report", "800 \u00D7 600", {}, false}}, 20}});
  LauncherPanel panel(model, panels);
  // As the controller refits the panel when its content's size changes.
  panel.setContentSizeChanged([&] { panel.fitKeepingTop(); });
  panel.setFrame({300, 200, 360, 600});
  panel.fitKeepingTop();
  panel.present(0);
  QWidget* window = design::qtWindow(panel.panel()).widget();
  LauncherView* view = panel.view();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));

  const auto fits = [&](QWidget* page) {
    return pumpUntil([&] {
      return page->isVisible() && page->height() > 0 && window->height() == page->height() &&
             view->height() == page->height() && page->mapTo(window, QPoint()).y() == 0 &&
             panel.frame().height == page->height();
    });
  };
  EXPECT_TRUE(fits(view->mainPage())) << window->height() << " " << view->mainPage()->height();
  const double top = panel.frame().maxY();
  for (const auto page :
       {LauncherPage::picker, LauncherPage::main, LauncherPage::picker, LauncherPage::main}) {
    model.page.set(page);
    QWidget* shown =
        page == LauncherPage::picker ? static_cast<QWidget*>(view->picker()) : view->mainPage();
    EXPECT_TRUE(fits(shown)) << (page == LauncherPage::picker ? "picker: " : "main: ")
                             << window->height() << " for a page of " << shown->height();
    EXPECT_EQ(panel.frame().maxY(), top) << "the top stays put";
  }
  model.gate.set(LauncherGate::signedOut);
  EXPECT_TRUE(fits(view->signedOutPage()))
      << "signed out: " << window->height() << " for a page of " << view->signedOutPage()->height();
  model.gate.set(LauncherGate::ready);
  EXPECT_TRUE(fits(view->mainPage()));
}

}  // namespace
}  // namespace quendix::launcher
