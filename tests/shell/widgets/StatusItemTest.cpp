#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "design/HUDContrast.h"
#include "design/panels/CaptureExclusion.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "shell/AppStateModel.h"
#include "shell/StatusBarMenuController.h"
#include "shell/widgets/MenuBarToastPanel.h"
#include "shell/widgets/StatusIconPainter.h"
#include "shell/widgets/StatusItem.h"
#include "shell/widgets/StatusMenu.h"
#include "support/StatusMenuSources.h"

namespace quendix {
namespace {

using Activity = AppStateModel::Activity;
using Kind = Activity::Kind;

// The status item offscreen, where no tray host runs: its own window.
class StatusItemTest : public ::testing::Test {
 protected:
  StatusItemTest() {
    model.isSignedIn.set(true);
    model.requiredPermissionsGranted.set(true);
    model.hasAgreedToRecording.set(true);
  }
  ~StatusItemTest() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    QCoreApplication::processEvents();
  }

  StatusBarMenuController::Sources sources() {
    auto s = test::restingStatusMenuSources();
    s.bindings = [] { return ShortcutBinding::defaultBindings(); };
    s.isLauncherShown = [this] { return launcherShown; };
    s.appLocale = "en_GB";
    s.currentLocale = "en_GB";
    return s;
  }
  StatusBarMenuController::Actions actions() {
    StatusBarMenuController::Actions a;
    a.showLauncher = [this] { calls.push_back("showLauncher"); };
    a.hideLauncher = [this] { calls.push_back("hideLauncher"); };
    a.stopAndUpload = [this] { calls.push_back("stopAndUpload"); };
    return a;
  }
  void pump() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      loop.runPending();
    }
  }
  QWidget& window() {
    QWidget* w = item.fallbackWindow();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  std::vector<QString> menuTexts() {
    std::vector<QString> texts;
    for (QAction* a : item.menu()->actions()) texts.push_back(a->isSeparator() ? "-" : a->text());
    return texts;
  }
  QAction* menuAction(const QString& startingWith) {
    for (QAction* a : item.menu()->actions())
      if (a->text().startsWith(startingWith)) return a;
    return nullptr;
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  design::RecordingAnnouncer announcer;
  AppStateModel model{{}, announcer};
  bool launcherShown = false;
  std::vector<std::string> calls;
  StatusBarMenuController controller{model, sources(), actions()};
  StatusItem item{controller};
};

TEST_F(StatusItemTest, FallbackWindowSitsTopRightAndAnchorsPanels) {
  item.install();
  pump();
  ASSERT_EQ(item.trayIcon(), nullptr);
  QWidget& w = window();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("quendix-status-item"));
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(w.testAttribute(Qt::WA_ShowWithoutActivating));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(w.frameGeometry().right(), area.right() - 4);
  EXPECT_EQ(w.frameGeometry().top(), area.top() + 4);
  const QRect frame = w.frameGeometry();
  EXPECT_EQ(item.anchor(), (Rect{double(frame.x()), double(frame.y()), double(frame.width()),
                                 double(frame.height())}));
  // The toasts' anchor: the same frame with its origin at the bottom left
  // of the first screen.
  const double height = QGuiApplication::screens().front()->geometry().height();
  EXPECT_EQ(item.anchorFrame(),
            (BottomLeftOriginRect{double(frame.x()), height - frame.y() - frame.height(),
                                  double(frame.width()), double(frame.height())}));

  // A title widens it to the left; the right edge stays.
  model.activity.set(Activity::of(Kind::recording));
  model.elapsedSeconds.set(65);
  pump();
  EXPECT_GT(w.width(), frame.width());
  EXPECT_EQ(w.frameGeometry().right(), area.right() - 4);
  EXPECT_EQ(w.toolTip(), QStringLiteral("1:05"));
  EXPECT_EQ(w.accessibleDescription(), QStringLiteral("Recording, 1 minute, 5 seconds"));

  item.remove();
  EXPECT_EQ(item.anchor(), std::nullopt);
  EXPECT_EQ(item.anchorFrame(), std::nullopt);
}

TEST_F(StatusItemTest, ToastsAnchoredToTheItemCentreUnderItWithinTheScreen) {
  item.install();
  pump();
  design::RecordingAnnouncer announcer;
  design::QtScreens screens;
  design::CaptureExclusion exclusion;
  QtShellToasts toasts(announcer, std::make_shared<FakeDisplayOptions>(), screens, exclusion);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = window().frameGeometry();
  const double centred = frame.x() + frame.width() / 2.0 - 392 / 2.0;

  toasts.setAnchor(&item);
  toasts.present("Link copied", std::nullopt, design::ToastKind::success);
  ASSERT_NE(toasts.panel(), nullptr);
  EXPECT_EQ(toasts.panel()->frame().x, std::min(std::round(centred), area.x() + area.width() - 392.0));

  // Without an item: 4 px inside the right edge.
  item.remove();
  toasts.present("Report sent", std::nullopt, design::ToastKind::success);
  EXPECT_EQ(toasts.panel()->frame().x, area.x() + area.width() - 4 - 392.0);
  toasts.setAnchor(nullptr);
}

TEST_F(StatusItemTest, LeftClickTogglesTheLauncherOtherClicksOpenTheMenu) {
  item.install();
  pump();
  QTest::mouseClick(&window(), Qt::LeftButton, {}, QPoint(10, 10));
  pump();
  EXPECT_EQ(calls, std::vector<std::string>{"showLauncher"});
  EXPECT_FALSE(item.menu()->isVisible());

  QTest::mouseClick(&window(), Qt::RightButton, {}, QPoint(10, 10));
  pump();
  ASSERT_TRUE(item.menu()->isVisible());
  EXPECT_EQ(menuTexts().front(), QStringLiteral("New recording\tAlt+Shift+R"));
  EXPECT_EQ(menuTexts().back(), QStringLiteral("Quit Quendix\tCtrl+Q"));
  // It opens under the item.
  EXPECT_EQ(item.menu()->pos().y(), window().frameGeometry().bottom() + 1);
  item.menu()->close();
  pump();
  EXPECT_FALSE(controller.isHeaderTicking());

  QTest::mouseClick(&window(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
  pump();
  EXPECT_TRUE(item.menu()->isVisible());
  item.menu()->close();
  EXPECT_EQ(calls, std::vector<std::string>{"showLauncher"});
}

TEST_F(StatusItemTest, MenuDuringARecordingTicksAndActs) {
  item.install();
  model.activity.set(Activity::of(Kind::recording));
  model.elapsedSeconds.set(65);
  pump();
  // Any click opens the menu while recording.
  QTest::mouseClick(&window(), Qt::LeftButton, {}, QPoint(10, 10));
  pump();
  ASSERT_TRUE(item.menu()->isVisible());
  QLabel* header = item.menu()->headerLabel();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->accessibleName(), QStringLiteral("● Recording · 1:05"));
  EXPECT_TRUE(header->text().contains(statusRecordingColor(ColorScheme::light).name()));

  model.elapsedSeconds.set(66);
  clock.advance(StatusBarMenuController::kHeaderInterval);
  pump();
  EXPECT_EQ(header->accessibleName(), QStringLiteral("● Recording · 1:06"));

  QAction* stop = menuAction(QStringLiteral("Stop and upload"));
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->text(), QStringLiteral("Stop and upload\tAlt+Shift+S"));
  stop->trigger();
  EXPECT_EQ(calls, std::vector<std::string>{"stopAndUpload"});
  item.menu()->close();
  pump();

  // While saving the recording's rows are disabled.
  model.activity.set(Activity::of(Kind::saving));
  pump();
  item.showMenu();
  pump();
  EXPECT_FALSE(menuAction(QStringLiteral("Stop and upload"))->isEnabled());
  EXPECT_TRUE(menuAction(QStringLiteral("Focus recording bar"))->isEnabled());
  item.menu()->close();
}

TEST(StatusMenuKeyTextTest, KeysReadAsThisDesktopWritesThem) {
  using M = MenuKeyEquivalent;
  const std::pair<M, QString> cases[] = {
      {{"p", M::alt | M::shift}, "Alt+Shift+P"},
      {{"q", M::control}, "Ctrl+Q"},
      {{",", M::control}, "Ctrl+,"},
      {{" ", M::control}, "Ctrl+Space"},
      {{"\r", M::super}, "Super+Return"},
      {{"a", M::super | M::shift | M::alt | M::control}, "Ctrl+Alt+Shift+Super+A"},
      {{"↑", M::alt | M::shift}, "Alt+Shift+Up"},
      {{"Esc", M::alt}, "Alt+Esc"},
  };
  for (const auto& [key, text] : cases) EXPECT_EQ(StatusMenu::keyText(key), text);
}

TEST_F(StatusItemTest, LauncherMenuActsThroughTheController) {
  std::unique_ptr<QMenu> menu(StatusMenu::makeLauncherMenu(controller));
  std::vector<QString> texts;
  for (QAction* a : menu->actions()) texts.push_back(a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(texts, (std::vector<QString>{"Notes\tAlt+Shift+N", "-", "Quit Quendix\tCtrl+Q"}));
}

TEST_F(StatusItemTest, LiveDotPulsesUnlessReduceMotionIsOn) {
  auto options = std::make_shared<FakeDisplayOptions>();
  design::ReduceMotion reduceMotion(options);
  item.setReduceMotion(reduceMotion);
  item.install();
  pump();
  EXPECT_FALSE(item.isPulsing());
  model.activity.set(Activity::of(Kind::recording));
  pump();
  EXPECT_TRUE(item.isPulsing());
  // Turning Reduce Motion on stops the pulse at once; the dot stays.
  options->setReduceMotion(true);
  pump();
  EXPECT_FALSE(item.isPulsing());
  EXPECT_EQ(controller.presentation.value().dot, StatusItemPresentation::Dot::live);
  options->setReduceMotion(false);
  pump();
  EXPECT_TRUE(item.isPulsing());
  // Paused: no dot, no pulse.
  model.activity.set(Activity::of(Kind::paused));
  pump();
  EXPECT_FALSE(item.isPulsing());
}

// The window as its backing store holds it: the pulse redraws the dot
// alone, and the title drawn before must stay beside it.
TEST_F(StatusItemTest, WindowDotPulsesBesideItsTitle) {
  item.install();
  model.activity.set(Activity::of(Kind::recording));
  model.elapsedSeconds.set(65);
  pump();
  QWidget& w = window();
  const auto shown = [&] {
    return QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage();
  };
  const QPoint dotCentre(4 + 11, 4 + 11);
  const QRect title(4 + 22 + 4, 0, w.width() - 30, w.height());
  const QColor background = shown().pixelColor(w.width() - 1, 0);
  const auto titleShows = [&](const QImage& image) {
    for (int y = title.top(); y <= title.bottom(); ++y)
      for (int x = title.left(); x <= title.right(); ++x)
        if (image.pixelColor(x, y) != background) return true;
    return false;
  };
  ASSERT_TRUE(titleShows(shown()));

  // Real time: the animation runs on Qt's clock. In a second the opacity
  // goes from 1 to its lowest.
  int brightest = 0;
  int dimmest = 255;
  QImage last;
  for (QElapsedTimer t; !t.isValid() || t.elapsed() < 1000;) {
    if (!t.isValid()) t.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(20);
    last = shown();
    const int red = last.pixelColor(dotCentre).red();
    brightest = std::max(brightest, red);
    dimmest = std::min(dimmest, red);
  }
  EXPECT_GT(brightest - dimmest, 60) << "the dot does not pulse";
  EXPECT_TRUE(titleShows(last));
}

TEST_F(StatusItemTest, IconCarriesTheDotAndTheRing) {
  const QColor label(Qt::white);
  auto pixel = [&](const StatusItemPresentation& p, QPoint at) {
    return statusIconPixmap(p, 22, label, ColorScheme::dark).toImage().pixelColor(at);
  };
  StatusItemPresentation live;
  live.image = StatusItemPresentation::Image::spacer;
  live.dot = StatusItemPresentation::Dot::live;
  EXPECT_EQ(pixel(live, {11, 11}), statusRecordingColor(ColorScheme::dark));

  StatusItemPresentation attention;
  attention.dot = StatusItemPresentation::Dot::attention;
  EXPECT_EQ(pixel(attention, {18, 4}), statusWarningColor(ColorScheme::dark));

  // Half an upload: the ring's right half is drawn in full, the left faint.
  StatusItemPresentation upload;
  upload.image = StatusItemPresentation::Image::uploadRing;
  upload.ringProgress = 0.5;
  const QColor right = pixel(upload, {19, 11});
  const QColor left = pixel(upload, {2, 11});
  EXPECT_GT(right.alpha(), 200);
  EXPECT_LT(left.alpha(), 100);
  EXPECT_GT(left.alpha(), 0);
}

}  // namespace
}  // namespace quendix
