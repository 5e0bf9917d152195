#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "shell/DockIconPolicy.h"
#include "shell/widgets/ApplicationWindows.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Policy = DockIconPolicy::ActivationPolicy;

TEST(ApplicationWindowsTest, WindowsCountByTheirKind) {
  QWidget settings;
  settings.setWindowTitle(QStringLiteral("Settings"));
  QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  QWidget marked(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  marked.setProperty(kIdentifierProperty, QString::fromLatin1(
                                              DockIconPolicy::kCountsAsWindowIdentifier));
  for (QWidget* w : {&settings, &panel, &marked}) w->show();
  EXPECT_TRUE(DockIconPolicy::countsForDockIcon(dockIconWindow(settings)));
  EXPECT_FALSE(DockIconPolicy::countsForDockIcon(dockIconWindow(panel)));
  EXPECT_TRUE(DockIconPolicy::countsForDockIcon(dockIconWindow(marked)));
  settings.showMinimized();
  EXPECT_TRUE(DockIconPolicy::countsForDockIcon(dockIconWindow(settings)));
  settings.hide();
  EXPECT_FALSE(DockIconPolicy::countsForDockIcon(dockIconWindow(settings)));
}

TEST(ApplicationWindowsTest, OpeningAndClosingAWindowMovesThePolicy) {
  // Outlives the clock, so no line of the policy is stamped from a gone clock.
  test::LogCapture logs;
  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  auto defaults = UserDefaults::inMemory();
  DockIconPolicy policy(*defaults, {dockIconWindows, {}});
  policy.start();
  DockIconWindowWatcher watcher(policy);
  {
    QWidget settings;
    settings.setWindowTitle(QStringLiteral("Settings"));
    settings.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(policy.currentPolicy(), Policy::regular);
  }
  QCoreApplication::processEvents();
  loop.runPending();
  EXPECT_EQ(policy.currentPolicy(), Policy::regular);
  clock.advance(300ms);
  loop.runPending();
  EXPECT_EQ(policy.currentPolicy(), Policy::accessory);
}

TEST(ApplicationWindowsTest, ProgramKeysWorkInOrdinaryWindowsOnly) {
  std::vector<std::string> calls;
  MainMenuKeys keys({[&] { calls.push_back("about"); }, [&] { calls.push_back("settings"); },
                     [&] { calls.push_back("terminate"); }, [&] { calls.push_back("help"); }});
  QWidget settings;
  auto* field = new QLineEdit(&settings);
  (new QVBoxLayout(&settings))->addWidget(field);
  settings.show();
  QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  panel.show();

  QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier);
  // Copy stays the editor's; the panel takes no menu keys.
  QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(&panel, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(calls, (std::vector<std::string>{"terminate", "settings", "help"}));
}

}  // namespace
}  // namespace quendix
