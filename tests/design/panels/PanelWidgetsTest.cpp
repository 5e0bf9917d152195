#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <memory>

#include "design/HUDContrast.h"
#include "design/Theme.h"
#include "design/panels/CaptureExclusion.h"
#include "design/panels/DSHUDPanel.h"
#include "design/panels/GeometryPrinters.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"

// Offscreen probes of the panels' Qt windows (no window manager, no X).

namespace quendix::design {
namespace {

class PanelWidgetsTest : public ::testing::Test {
 protected:
  std::shared_ptr<DSHUDPanel> makePanel(DSHUDPanel::Kind kind, QLabel** label) {
    return makeHUDPanel(
        DSHUDPanel::options(kind),
        [&] {
          *label = new QLabel(QStringLiteral("Short"));
          return *label;
        },
        panels);
  }
  // Qt's pending events, then the main queue's turn.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      loop.runPending();
    }
  }
  static void send(QWidget* to, QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    QMouseEvent e(type, to->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
  }

  MainLoop loop;
  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  PanelEnvironment panels{appearance, options};
  HUDContrast& contrast = panels.contrast();
};

TEST_F(PanelWidgetsTest, ASelfSizingPanelFollowsItsContentWithOneReportPerChange) {
  QLabel* label = nullptr;
  auto panel = makePanel(DSHUDPanel::Kind::uploadCard, &label);
  QtPanelWindow& window = qtWindow(*panel);
  const QSize first = label->sizeHint();
  EXPECT_EQ(window.frame().size(), (Size{double(first.width()), double(first.height())}));

  HUDPanelSupport::applyFrame(*panel, {100, 300, window.frame().width, window.frame().height});
  window.orderFront(false);
  settle();
  int reports = 0;
  panel->onContentSizeChange = [&] { ++reports; };
  label->setText(QStringLiteral("Short"));
  settle();
  EXPECT_EQ(reports, 0);
  label->setText(QStringLiteral("A good deal longer than before"));
  label->setText(QStringLiteral("A good deal longer than before, twice"));
  settle();
  EXPECT_EQ(reports, 1);

  // Without the owner's callback the panel refits, its top edge in place.
  panel->onContentSizeChange = nullptr;
  const BottomLeftOriginRect before = window.frame();
  label->setText(QStringLiteral("Two\nlines"));
  settle();
  const QSize hint = label->sizeHint();
  EXPECT_EQ(window.frame().size(), (Size{double(hint.width()), double(hint.height())}));
  EXPECT_EQ(window.frame().maxY(), before.maxY());
  EXPECT_EQ(window.widget()->size(), hint);
}

TEST_F(PanelWidgetsTest, KeyAndAlphaChangeTheShownWindowWithoutHidingIt) {
  QLabel* label = nullptr;
  auto panel = makePanel(DSHUDPanel::Kind::recordingBar, &label);
  QtPanelWindow& window = qtWindow(*panel);
  window.orderFront(false);
  settle();
  QWindow* handle = window.widget()->windowHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(handle->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

  panel->setAllowsKey(true);
  EXPECT_FALSE(handle->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  window.setAlpha(0);
  EXPECT_TRUE(handle->flags().testFlag(Qt::WindowTransparentForInput));
  settle();
  EXPECT_TRUE(window.widget()->isVisible());
  EXPECT_EQ(window.widget()->windowHandle(), handle) << "the window was not re-created";
  window.setAlpha(1);
  EXPECT_FALSE(handle->flags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(window.widget()->isVisible());
}

TEST_F(PanelWidgetsTest, WithoutAWindowManagerAMovablePanelIsDraggedByHand) {
  QLabel* label = nullptr;
  auto panel = makePanel(DSHUDPanel::Kind::recordingBar, &label);
  QtPanelWindow& window = qtWindow(*panel);
  window.orderFront(false);
  settle();
  // Placed after its first refit to the content.
  HUDPanelSupport::applyFrame(*panel, {100, 300, window.frame().width, window.frame().height});
  const Size size = window.frame().size();
  const QPointF press = window.widget()->mapToGlobal(QPointF(10, 10));

  // The content ignores the press, so it reaches the panel's background.
  send(label, QEvent::MouseButtonPress, press, Qt::LeftButton);
  send(label, QEvent::MouseMove, press + QPointF(2, 2), Qt::LeftButton);
  EXPECT_EQ(window.frame(), (BottomLeftOriginRect{100, 300, size.width, size.height}))
      << "under 3 points";
  send(label, QEvent::MouseMove, press + QPointF(10, -10), Qt::LeftButton);
  // Right 10 and up 10: placement y grows up.
  EXPECT_EQ(window.frame(), (BottomLeftOriginRect{110, 310, size.width, size.height}));
  send(label, QEvent::MouseButtonRelease, press + QPointF(10, -10), Qt::NoButton);

  // A new drag starts from where the panel is now.
  const QPointF again = window.widget()->mapToGlobal(QPointF(10, 10));
  send(label, QEvent::MouseButtonPress, again, Qt::LeftButton);
  send(label, QEvent::MouseMove, again + QPointF(-20, 0), Qt::LeftButton);
  send(label, QEvent::MouseButtonRelease, again + QPointF(-20, 0), Qt::NoButton);
  EXPECT_EQ(window.frame(), (BottomLeftOriginRect{90, 310, size.width, size.height}));
}

TEST_F(PanelWidgetsTest, PanelsHiddenFromCaptureAreRegisteredWhileTheirWindowExists) {
  QLabel* label = nullptr;
  auto panel = makePanel(DSHUDPanel::Kind::windowLabel, &label);
  const auto id = static_cast<std::uint32_t>(qtWindow(*panel).widget()->winId());
  EXPECT_TRUE(panels.captureExclusion().contains(id));
  panel.reset();
  EXPECT_FALSE(panels.captureExclusion().contains(id));

  DSHUDPanel::Options shown = DSHUDPanel::options(DSHUDPanel::Kind::windowLabel);
  shown.excludedFromCapture = false;
  auto visible = makeHUDPanel(shown, nullptr, panels);
  EXPECT_FALSE(panels.captureExclusion().contains(
      static_cast<std::uint32_t>(qtWindow(*visible).widget()->winId())));
}

TEST_F(PanelWidgetsTest, AStandardWindowsBackgroundFollowsTheScheme) {
  auto defaults = UserDefaults::inMemory();
  const auto colour = [](ColorScheme scheme) {
    const Color c = Theme::color(Theme::ColorToken::background, scheme);
    return QColor(c.red, c.green, c.blue);
  };
  ASSERT_NE(colour(ColorScheme::light), colour(ColorScheme::dark));
  auto plain = makeStandardWindow(DSStandardWindow::options(DSStandardWindow::Kind::signIn),
                                  nullptr, appearance, defaults.get(), nullptr);
  QWidget* widget = standardWindowWidget(*plain);
  EXPECT_EQ(widget->palette().color(QPalette::Window), colour(ColorScheme::light));
  appearance->setColorScheme(ColorScheme::dark);
  settle();
  EXPECT_EQ(widget->palette().color(QPalette::Window), colour(ColorScheme::dark));
}

TEST_F(PanelWidgetsTest, HUDChromeTakesThePalettesColours) {
  auto defaults = UserDefaults::inMemory();
  const auto qcolor = [](Color c) { return QColor(c.red, c.green, c.blue); };
  auto window = makeStandardWindow(DSStandardWindow::options(DSStandardWindow::Kind::tour), nullptr,
                                   appearance, defaults.get(), &contrast);
  QWidget* widget = standardWindowWidget(*window);
  ASSERT_NE(window->hudTheme(), nullptr);
  const HUDPalette palette = window->hudTheme()->palette();
  EXPECT_EQ(widget->palette().color(QPalette::Window), qcolor(palette.panel));
  EXPECT_EQ(widget->palette().color(QPalette::WindowText), qcolor(palette.fg));
  appearance->setColorScheme(appearance->colorScheme() == ColorScheme::dark ? ColorScheme::light
                                                                            : ColorScheme::dark);
  settle();
  const HUDPalette& now = window->hudTheme()->palette();
  EXPECT_NE(now.panel, palette.panel);
  EXPECT_EQ(widget->palette().color(QPalette::Window), qcolor(now.panel));
  EXPECT_EQ(widget->palette().color(QPalette::WindowText), qcolor(now.fg));
}

}  // namespace
}  // namespace quendix::design
