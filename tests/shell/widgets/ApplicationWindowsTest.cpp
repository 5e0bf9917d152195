#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "shell/widgets/ApplicationWindows.h"

namespace quendix {
namespace {

TEST(ApplicationWindowsTest, WindowsCountByTheirKind) {
  QWidget settings;
  settings.setWindowTitle(QStringLiteral("Settings"));
  QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  for (QWidget* w : {&settings, &panel}) w->show();
  EXPECT_TRUE(isOrdinaryWindow(programWindow(settings)));
  EXPECT_FALSE(isOrdinaryWindow(programWindow(panel)));
  settings.showMinimized();
  EXPECT_TRUE(isOrdinaryWindow(programWindow(settings)));
  settings.hide();
  EXPECT_FALSE(isOrdinaryWindow(programWindow(settings)));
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
