#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <optional>
#include <string>

#include "design/Announcer.h"
#include "design/ToastCenter.h"
#include "design/panels/CaptureExclusion.h"
#include "design/panels/DSStandardWindow.h"
#include "design/widgets/Buttons.h"
#include "design/widgets/Cards.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Toasts.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/updates/fake/FakeUpdater.h"
#include "shell/AppUpdater.h"
#include "shell/widgets/MenuBarToastPanel.h"
#include "shell/widgets/ShellHiddenShortcut.h"
#include "shell/widgets/UpdateWindow.h"

namespace quendix {
namespace {

using Kind = AppUpdateStatus::Kind;

class UpdaterFixture : public ::testing::Test {
 protected:
  UpdaterFixture() {
    AppUpdaterPorts ports;
    ports.defaults = defaults.get();
    ports.shortVersion = "2.9";
    ports.buildNumber = "42";
    ports.makeUpdater = [this](const UpdateHost&, UpdateUserDriver& driver,
                               UpdaterDelegate& delegate) {
      auto made = std::make_unique<FakeUpdater>(driver, delegate);
      fake = made.get();
      return made;
    };
    ports.isBusy = [](bool) { return false; };
    ports.secondsSinceLastInput = [] { return 600.0; };
    updater = std::make_unique<AppUpdater>(std::move(ports));
  }
  void TearDown() override { QCoreApplication::processEvents(); }

  MainLoop loop;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  FakeUpdater* fake = nullptr;
  std::unique_ptr<AppUpdater> updater;
};

using UpdateStatusViewTest = UpdaterFixture;

TEST_F(UpdateStatusViewTest, FollowsTheUpdatersStatusAndRequiredMark) {
  int closes = 0;
  UpdateStatusView view(*updater, [&] { ++closes; });
  view.resize(420, 260);
  view.show();

  updater->isUpdateRequired.set(true);
  updater->status.set(AppUpdateStatus::failed("The host could not be reached."));
  EXPECT_EQ(view.header()->titleLabel()->text(), QStringLiteral("Quendix needs to update"));
  EXPECT_TRUE(view.header()->descriptionLabel()->text().endsWith(
      QStringLiteral("\nQuendix tries again every minute.")));
  EXPECT_TRUE(view.tryAgainButton()->isVisible());
  EXPECT_TRUE(view.closeButton()->isVisible());
  EXPECT_LT(view.tryAgainButton()->x(), view.closeButton()->x()) << "Try again, then Close";
  EXPECT_FALSE(view.progressBar()->isVisible());
  EXPECT_FALSE(view.spinner()->isVisible());

  updater->isUpdateRequired.set(false);
  updater->status.set(AppUpdateStatus::downloading(0.5));
  EXPECT_EQ(view.header()->titleLabel()->text(), QStringLiteral("Updates"));
  EXPECT_FALSE(view.tryAgainButton()->isVisible());
  ASSERT_TRUE(view.progressBar()->isVisible());
  EXPECT_EQ(view.progressBar()->value() * 2, view.progressBar()->maximum());
  EXPECT_EQ(view.progressBar()->accessibleName(), QStringLiteral("Download progress"));

  updater->status.set(AppUpdateStatus::of(Kind::waitingForIdle));
  EXPECT_FALSE(view.progressBar()->isVisible());
  EXPECT_TRUE(view.spinner()->isVisible());

  view.closeButton()->click();
  EXPECT_EQ(closes, 1);
}

TEST_F(UpdateStatusViewTest, TryAgainChecksNow) {
  updater->start();
  ASSERT_NE(fake, nullptr);
  UpdateStatusView view(*updater, [] {});
  view.show();
  updater->status.set(AppUpdateStatus::failed("offline"));
  view.tryAgainButton()->click();
  EXPECT_EQ(fake->userChecks, 1);
  EXPECT_EQ(updater->status.value().kind, Kind::checking);
  EXPECT_FALSE(view.tryAgainButton()->isVisible());
}

using UpdateWindowTest = UpdaterFixture;

TEST_F(UpdateWindowTest, MadeOnceKeptWhenClosedAndBroughtBackWithItsFrame) {
  UpdateWindow window(*updater, std::make_shared<FakeAppearanceSource>(), defaults.get());
  EXPECT_EQ(window.window(), nullptr);
  window.show();
  ASSERT_NE(window.widget(), nullptr);
  QWidget* widget = window.widget();
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->windowTitle(), QStringLiteral("Quendix update"));
  EXPECT_EQ(window.window()->windowOptions().autosaveName,
            std::optional<std::string>("UpdateWindow"));
  EXPECT_FALSE(window.window()->windowOptions().resizable);

  widget->move(widget->pos() + QPoint(37, 21));
  const QPoint moved = widget->pos();
  window.view()->closeButton()->click();
  EXPECT_FALSE(widget->isVisible());

  window.show();
  EXPECT_EQ(window.widget(), widget) << "the same window";
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->pos(), moved);
  window.show();
  EXPECT_EQ(window.widget(), widget);
}

class ShellToastsWidgetsTest : public ::testing::Test {
 protected:
  void TearDown() override { QCoreApplication::processEvents(); }
  MainLoop loop;
  design::RecordingAnnouncer announcer;
  design::FixedScreens screens;
  design::CaptureExclusion exclusion;
  std::shared_ptr<FakeDisplayOptions> displayOptions = std::make_shared<FakeDisplayOptions>();
  QtShellToasts toasts{announcer, displayOptions, screens, exclusion};
};

TEST_F(ShellToastsWidgetsTest, ThePanelIsANonActivatingExcludedWindowWithTheToastsAtItsTop) {
  screens.all = {{{0, 0, 1440, 900}, {0, 0, 1440, 876}}};
  EXPECT_EQ(toasts.panel(), nullptr);
  toasts.present("Link copied", std::nullopt, design::ToastKind::success);
  MenuBarToastPanel* panel = toasts.panel();
  ASSERT_NE(panel, nullptr);
  QWidget* widget = panel->widget();
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->size(), QSize(392, 320));
  EXPECT_TRUE(widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(widget->windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(widget->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(exclusion.contains(static_cast<std::uint32_t>(widget->winId())));
  EXPECT_EQ(panel->frame(), (BottomLeftOriginRect{1044, 556, 392, 320}))
      << "4 px inside the right edge, under the menu bar";
  ASSERT_EQ(panel->stack()->views().size(), 1u);
  panel->stack()->layout()->activate();
  EXPECT_EQ(panel->stack()->views()[0]->y(), 16);
}

TEST_F(ShellToastsWidgetsTest, UnderReduceMotionAClosedToastLeavesAtOnce) {
  screens.all = {{{0, 0, 1440, 900}, {0, 0, 1440, 876}}};
  displayOptions->setReduceMotion(true);
  toasts.present("Link copied", std::nullopt, design::ToastKind::success);
  ASSERT_NE(toasts.panel(), nullptr);
  auto* view = toasts.panel()->stack()->views().front();
  EXPECT_EQ(view->graphicsEffect(), nullptr) << "no fade in";
  QPointer<design::ToastView> card(view);
  toasts.host().center().dismiss(view->id());
  EXPECT_TRUE(card.isNull() || card->isHidden()) << "no fade out";

  displayOptions->setReduceMotion(false);
  toasts.present("Report sent", std::nullopt, design::ToastKind::success);
  EXPECT_NE(toasts.panel()->stack()->views().back()->graphicsEffect(), nullptr)
      << "read again with each toast";
}

TEST_F(ShellToastsWidgetsTest, TheActiveRegisteredWindowTakesTheToastWhileItExists) {
  design::ToastCenter settingsCenter(announcer);
  auto settings = std::make_unique<QWidget>();
  settings->setWindowTitle(QStringLiteral("Settings"));
  toasts.registerWindow(settings.get(), settingsCenter);
  settings->show();
  QApplication::setActiveWindow(settings.get());
  ASSERT_EQ(QApplication::activeWindow(), settings.get());

  toasts.show("Shortcuts restored to defaults", std::nullopt, design::ToastKind::neutral);
  EXPECT_EQ(settingsCenter.toasts().size(), 1u);
  EXPECT_EQ(toasts.panel(), nullptr);

  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  toasts.show("Link copied", std::nullopt, design::ToastKind::success);
  EXPECT_EQ(settingsCenter.toasts().size(), 1u);
  ASSERT_NE(toasts.panel(), nullptr);
  EXPECT_EQ(toasts.host().center().toasts().size(), 1u);

  settings.reset();
  auto successor = std::make_unique<QWidget>();
  successor->show();
  QApplication::setActiveWindow(successor.get());
  toasts.show("Sent", std::nullopt, design::ToastKind::info);
  EXPECT_EQ(settingsCenter.toasts().size(), 1u) << "a gone window's entry went with it";
  EXPECT_EQ(toasts.host().center().toasts().size(), 2u);
}

TEST(ShellHiddenShortcutTest, TakesNoSpaceShowsNothingIsNotReadAndEachRunsItsOwnAction) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel(QStringLiteral("Settings"));
  layout->addWidget(label);
  int first = 0;
  int second = 0;
  const QSize bare = window.sizeHint();
  // One made before the window shows, one after, inside another widget.
  auto* one = new ShellHiddenShortcut(
      QKeySequence(Qt::CTRL | Qt::Key_1), [&] { ++first; }, &window);
  window.show();
  auto* two = new ShellHiddenShortcut(
      QKeySequence(Qt::CTRL | Qt::Key_2), [&] { ++second; }, label);
  QApplication::setActiveWindow(&window);
  layout->activate();

  for (ShellHiddenShortcut* hidden : {one, two}) {
    EXPECT_EQ(hidden->size(), QSize(0, 0));
    EXPECT_TRUE(hidden->isVisible()) << "a hidden widget's shortcut would not fire";
  }
  EXPECT_EQ(window.sizeHint(), bare) << "no space taken";
  EXPECT_EQ(window.childAt(label->geometry().center()), label);

  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(one);
  ASSERT_NE(spoken, nullptr);
  EXPECT_TRUE(spoken->state().invisible);
  EXPECT_TRUE(spoken->text(QAccessible::Name).isEmpty());

  QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

}  // namespace
}  // namespace quendix
