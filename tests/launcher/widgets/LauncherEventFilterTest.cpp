#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "launcher/widgets/LauncherEventFilter.h"
#include "launcher/widgets/LauncherWidgetsTestSupport.h"

namespace quendix::launcher {
namespace {

TEST(LauncherEventFilterTest, ArrowsTakenOnceAndPressesByWindow) {
  QWidget launcher;
  auto* field = new QLineEdit(&launcher);
  // The status item's window, as the program tells it (the tray's icon
  // has no name of ours).
  QWidget other;
  auto* child = new QWidget(&other);
  child->resize(50, 50);
  std::vector<LauncherKey> keys;
  std::vector<std::optional<LauncherClickedWindow>> clicks;
  bool takeKeys = true;
  auto filter = std::make_unique<LauncherEventFilter>(
      &launcher, [&](const auto& window) { clicks.push_back(window); },
      [&](LauncherKey key) {
        keys.push_back(key);
        return takeKeys;
      });
  filter->setStatusItemWindows([&](const QWidget* window) { return window == &other; });
  test::showActive(launcher);
  field->setFocus();
  field->setText(QStringLiteral("abc"));
  field->setCursorPosition(1);

  QTest::keyClick(field, Qt::Key_Down);
  QTest::keyClick(field, Qt::Key_Up);
  EXPECT_EQ(keys, (std::vector<LauncherKey>{LauncherKey::down, LauncherKey::up}));
  QTest::keyClick(field, Qt::Key_Left);
  EXPECT_EQ(keys.size(), 2u) << "other keys are not asked about";
  EXPECT_EQ(field->cursorPosition(), 0);

  // A key the controller leaves alone, passed up through the parents, is
  // asked about once.
  takeKeys = false;
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(keys.size(), 3u);

  QTest::mouseClick(field, Qt::LeftButton);
  other.show();
  QTest::mouseClick(child, Qt::LeftButton);
  QMenu menu;
  menu.addAction(QStringLiteral("Item"));
  menu.popup(QPoint(0, 0));
  QTest::mouseClick(&menu, Qt::LeftButton, {}, QPoint(2, 2));
  menu.close();
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_TRUE(clicks[0]->isLauncherPanel);
  EXPECT_FALSE(clicks[1]->isLauncherPanel);
  EXPECT_NE(clicks[1]->className.find("StatusBar"), std::string::npos);
  EXPECT_NE(clicks[2]->className.find("Menu"), std::string::npos);

  launcher.setGeometry(0, 0, 200, 100);
  other.setGeometry(300, 300, 100, 80);
  EXPECT_TRUE(isOwnWindowAt({350.5, 340}));
  EXPECT_FALSE(isOwnWindowAt({700, 550}));

  filter.reset();
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(keys.size(), 3u) << "nothing is heard once the filter is gone";
}

}  // namespace
}  // namespace quendix::launcher
